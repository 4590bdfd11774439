#pragma once

// The events of a run's time file and the clock they are told in, alike
// for the recorder that writes them and review that reads them.

#include "sample.h"

#include <chrono>
#include <limits>
#include <string>
#include <string_view>

enum class TimeMark {
    start,  // measuring begins: the number of the first sample it will take
    stop,   // measuring ends: the number of the last sample taken
    lost,   // the device went away: the last sample before
    back,   // it is back: the first sample after
    at,     // a sample, and when its line was read from the port
};

// An event as review keeps it, all it tells samples' times from: its
// sample, its time on the run's clock and what it marks.
struct RunEvent {
    SampleNumber number = 0;
    long long time_us = 0;
    TimeMark mark = TimeMark::at;
};

// A clock's reading that a line does not give.
inline constexpr long long unknown_clock = std::numeric_limits<long long>::min();

struct TimeEvent {
    SampleNumber number = 0;
    // When, on the run's clock, in microseconds since 1970-01-01T00:00:00Z:
    // the wall clock at the run's first event, then counted on a clock that
    // never steps, so setting the wall clock meanwhile moves no sample. Every
    // rate, duration, pause and sample time is measured on it.
    long long time_us = 0;
    TimeMark mark = TimeMark::at;
    long long utc_us = unknown_clock;   // the wall clock, as the line gives it
    long long mono_us = unknown_clock;  // the clock that never steps (an arbitrary origin), if the line gives it
};

inline long long utc_now_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

inline long long mono_now_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// An event now, on both clocks; on the run's clock as the wall clock reads.
inline TimeEvent event_now(SampleNumber number, TimeMark mark)
{
    const long long utc = utc_now_us();
    return {number, utc, mark, utc, mono_now_us()};
}

// The event on the run's clock that `first` began: its wall-clock time and
// then the time since on the clock that never steps.
inline TimeEvent on_run_clock(const TimeEvent& first, TimeEvent event)
{
    event.time_us = first.time_us + (event.mono_us - first.mono_us);
    return event;
}

// "2026-12-17T16:58:03.123456Z".
std::string utc_text(long long utc_us);

const char* mark_name(TimeMark mark);

// Reads "2026-12-17T16:58:03.123456Z" (the form utc_text writes, and
// nothing else); false if it is not.
bool read_utc(std::string_view text, long long& utc_us);

// "N<TAB>TIME<TAB>EVENT<TAB>MONO", the time file's line without its line
// end: TIME the wall clock in UTC (utc_us), MONO the clock that never steps
// in seconds with microseconds (mono_us).
std::string time_line(const TimeEvent& event);

// Reads such a line (a carriage return before its end allowed), or one of
// older runs without MONO; null, or why it is not one. time_us is the wall
// clock's, until the reader puts it on the run's clock.
const char* read_time_line(std::string_view line, TimeEvent& event);
