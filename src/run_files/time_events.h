#pragma once

// The events of a run's time file and the clock they are told in, alike
// for the recorder that writes them and review that reads them.

#include "sample.h"

#include <chrono>
#include <string>
#include <string_view>

enum class TimeMark {
    start,  // measuring begins: the number of the first sample it will take
    stop,   // measuring ends: the number of the last sample taken
    lost,   // the device went away: the last sample before
    back,   // it is back: the first sample after
    at,     // a sample, and when its line was read from the port
};

struct TimeEvent {
    SampleNumber number = 0;
    long long utc_us = 0;  // microseconds since 1970-01-01T00:00:00Z
    TimeMark mark = TimeMark::at;
};

inline long long utc_now_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// "2026-12-17T16:58:03.123456Z".
std::string utc_text(long long utc_us);

const char* mark_name(TimeMark mark);

// Reads "2026-12-17T16:58:03.123456Z" (the form utc_text writes, and
// nothing else); false if it is not.
bool read_utc(std::string_view text, long long& utc_us);

// "N<TAB>TIME<TAB>EVENT", the time file's line without its line end.
std::string time_line(const TimeEvent& event);

// Reads such a line (a carriage return before its end allowed); null, or
// why it is not one.
const char* read_time_line(std::string_view line, TimeEvent& event);
