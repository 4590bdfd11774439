#pragma once

// --trend-csv: a stretch of a recorded run cut into intervals of a few
// seconds, and each interval's figures for a report, a line an interval:
// its start, its samples, then for each axis the acceleration's, the
// velocity's and the displacement's RMS over the band (from the Welch
// density of the segments that lie wholly in it), and its samples' peak,
// crest factor and kurtosis (and the velocity's zone for a machine's class).

#include "analysis/vibration_figures.h"
#include "review/spectra/stretch_segments.h"

#include <atomic>
#include <cstdio>

struct TrendRequest {
    SpectrumRequest segments;      // the stretch, the segment, the rate, the pauses
    const SampleTimes* times = nullptr;  // each sample's time
    double interval_s = 1;
    Band band;                     // held to a quarter of the rate already
    const MachineClass* machine = nullptr;
};

// "start_s,samples,x_accel_rms_g,...": the first line.
std::string trend_head(const MachineClass* machine);

// Writes the head and a line an interval to out; the read's outcome, and
// how many intervals were written.
SegmentsRead write_trend_text(const TrendRequest& request, std::FILE* out, const std::atomic<bool>* stop,
                              long long& intervals);
