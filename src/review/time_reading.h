#pragma once

// A run's time file as review reads it: its events in order on the run's
// clock, the wall clock's steps, what is wrong with it said. Logs from older
// runs or other tools have none.

#include "run_files/time_events.h"

#include <string>
#include <vector>

// The wall clock set while the run was measured (by hand, or by NTP on a
// board with no clock of its own): the run's times are not moved by it.
struct ClockStep {
    SampleNumber number = 0;  // the first event after it
    long long time_us = 0;    // that event's time, on the run's clock
    long long by_us = 0;      // how far the wall clock moved beyond the time that passed
};

struct RunTimes {
    bool present = false;           // the file is there and could be read
    std::vector<RunEvent> events;  // its events, damaged lines left out
    std::vector<ClockStep> steps;
    std::vector<std::string> said;  // "PATH line L: what", and why it could not be read
};

// Reads data_time.txt in `folder` (empty: the working folder) as a stream:
// what is kept is its events, never its text.
RunTimes read_run_times(const std::string& folder);

// Takes a time file's text a piece at a time: lines that disagree with the
// lines around them are left out and said as "line L: what" (a few, the rest
// counted), a wall clock set back is a new origin of the run's clock, and
// a last line without its end is left out.
struct TimeLines {
    RunTimes times;
    std::string held;               // a line begun in the piece before
    long long line = 0;             // lines ended so far
    long long more_said = 0;
    bool pending = false;           // a line waits for the one after it
    TimeEvent waiting;
    long long waiting_line = 0;
    bool anchored = false;          // the run's clock is set by a line with MONO
    TimeEvent anchor;
    bool any = false;               // a line was accepted
    TimeEvent last;                 // the last line accepted, as it reads
    long long offset_us = 0;        // the run's clock less the wall clock, for lines without MONO
};

void take_time_text(TimeLines& lines, const char* data, std::size_t size);
void end_time_text(TimeLines& lines);

