#pragma once

// A stretch of a recorded run cut into the segments of Welch's method, as
// the logs are streamed: N consecutive samples of each axis, half
// overlapping. A segment holds samples taken in one go: it never spans a
// gap in the numbers or a pause (a Stop and a Start, the device lost and
// back), whose samples are not evenly spaced in time.

#include "analysis/vibration_figures.h"
#include "review/sample_times.h"
#include "review/stretch_reading.h"
#include "sample.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct SpectrumRequest {
    std::string folder;             // the run's folder; empty: the working folder
    SampleNumber from = -1;         // the first sample; -1: the run's first
    SampleNumber to = -1;           // the last; -1: the run's last
    int segment = 4096;             // samples a segment, a power of two
    double rate_hz = 0;             // the samples' rate
    std::vector<SampleNumber> breaks;  // samples that begin a stretch in time
    LogPlace place;                 // where the logs may be read from
    bool moments = false;           // the samples' moments wanted too
};

// The samples after a pause: each stretch of the run's times but the first
// begins with one.
std::vector<SampleNumber> pause_breaks(const SampleTimes& times);

struct SegmentsRead {
    bool ok = false;                // read to its end (not stopped), nothing wrong
    std::vector<std::string> said;  // why not, in one line each
    long long samples = 0;          // read from the stretch
    SampleNumber first = -1, last = -1;  // of the samples read
    SampleMoments moments[3];       // of every sample read, each axis, if wanted
};

// Calls `each` with every segment's first sample and its N values of each
// axis. `progress` counts the samples read; `stop` set ends the reading
// early (not ok, and nothing said).
SegmentsRead stretch_segments(const SpectrumRequest& request, std::atomic<long long>* progress,
                              const std::atomic<bool>* stop,
                              const std::function<void(SampleNumber first, const double* const values[3])>& each);
