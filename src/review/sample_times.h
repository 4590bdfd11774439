#pragma once

// Every sample's time, from the run's time file: between two marks of a
// measuring stretch by the line through them, past its marks at the run's
// rate, and pauses kept as the time they took. Without a time file, from a
// rate given for the run.

#include "run_files/time_events.h"

#include <limits>
#include <vector>

struct TimedStretch {
    SampleNumber first = 0;      // its first sample (start or back)
    // When measuring began; the smallest time for a stretch begun by the
    // file's first mark, whose start is not in it (given up while the file
    // could not be written).
    long long first_us = 0;
    long long last_us = std::numeric_limits<long long>::max();  // and ended, if it says
    SampleNumber last = -1;      // its last sample, if it says (stop or lost)
    std::vector<RunEvent> marks;   // its samples' times, in order
};

struct SampleTimes {
    bool known = false;          // a sample's time can be told
    double rate_hz = 0;          // the rate used past the marks
    bool from_file = false;      // from the time file, not a rate given
    long long origin_us = 0;     // the run's first sample's time
    SampleNumber origin = 0;     // and its number
    std::vector<TimedStretch> stretches;
};

// From the time file's events, the run's measured rate (0 if unknown) and
// the first sample the logs hold; a rate given (above 0) stands for the
// measured one, and for the time file when there is none.
SampleTimes sample_times(const std::vector<RunEvent>& events, double measured_hz, double given_hz,
                         SampleNumber first_sample);

// Microseconds from the run's first sample to sample n; the times never go
// back as n grows.
long long time_of(const SampleTimes& times, SampleNumber n);

// The first of samples first .. last taken at or after us (as time_of
// tells it); false if none is.
bool first_taken_at(const SampleTimes& times, long long us, SampleNumber first, SampleNumber last, SampleNumber& found);
