#pragma once

// The spectral density of each axis over a stretch of a recorded run, by
// Welch's method, streamed from the logs. A segment holds consecutive
// samples taken in one go: it never spans a gap in the numbers or a pause
// (a Stop and a Start, the device lost and back), whose samples are not
// evenly spaced in time.

#include "review/sample_times.h"
#include "sample.h"

#include <atomic>
#include <string>
#include <vector>

struct SpectrumRequest {
    std::string folder;             // the run's folder; empty: the working folder
    SampleNumber from = -1;         // the first sample; -1: the run's first
    SampleNumber to = -1;           // the last; -1: the run's last
    int segment = 4096;             // samples a segment, a power of two
    double rate_hz = 0;             // the samples' rate
    std::vector<SampleNumber> breaks;  // samples that begin a stretch in time
};

struct StretchSpectrum {
    bool ok = false;
    std::vector<std::string> said;  // why not, in one line each
    std::vector<double> density[3]; // g²/Hz a bin, x, y, z; empty if no segment
    long long segments = 0;         // averaged, each axis
    long long samples = 0;          // read from the stretch
    SampleNumber first = -1, last = -1;  // of the samples read
};

// The samples after a pause: each stretch of the run's times but the first
// begins with one.
std::vector<SampleNumber> pause_breaks(const SampleTimes& times);

// `progress` counts the samples read; `stop` set ends the reading early
// (the result is then not ok, and says nothing).
StretchSpectrum stretch_spectrum(const SpectrumRequest& request, std::atomic<long long>* progress = nullptr,
                                 const std::atomic<bool>* stop = nullptr);

// What to say of a stretch too short for a single segment.
std::string spectrum_too_short_text(const StretchSpectrum& spectrum, int segment);

// The density's text for other tools: "frequency_hz\tx\ty\tz", then a line
// a bin, each figure in the shortest form that reads back exactly.
std::string spectrum_text(const StretchSpectrum& spectrum, int segment, double rate_hz);
