#pragma once

// What a recorded run was, in a few lines for --info: the samples its logs
// hold, when it began and ended, the device's measured rate, its pauses and
// its gaps.

#include "review/run_reading.h"
#include "review/time_reading.h"

#include <string>
#include <vector>

// A stretch of time measuring stood still: Stop then Start, or the device
// lost and back.
struct Pause {
    SampleNumber after = 0;        // the last sample before it
    long long from_us = 0, to_us = 0;
    TimeMark ended = TimeMark::stop, resumed = TimeMark::start;
};

struct TimeSummary {
    bool any = false;                 // there are events to tell a time from
    long long start_us = 0, end_us = 0;
    double rate_hz = 0;               // samples a second, 0 when not known
    long long rate_over_us = 0;       // the measuring time the rate is taken over
    long long measuring_us = 0;       // from each Start to its Stop, pauses left out
    std::vector<Pause> pauses;
};

// From the time file's events: the rate is the samples between the first
// and the last mark of each measuring stretch over the time between them,
// all stretches together.
TimeSummary summarise_times(const std::vector<RunEvent>& events);

// "1:02:03.456" (hours, minutes, seconds and milliseconds).
std::string duration_text(long long us);

// The lines --info prints, each with its line end.
std::string run_info_text(RecordedRun& run, const RunShown& shown, const RunTimes& times);
