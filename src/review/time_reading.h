#pragma once

// A run's time file as review reads it: its events in order, what is wrong
// with it said. Logs from older runs or other tools have none.

#include "run_files/time_events.h"

#include <string>
#include <vector>

// Time files read at most (decades of a mark a second); past it the rest is
// said and left.
inline constexpr long long longest_time_file = 256LL << 20;

struct RunTimes {
    bool present = false;           // the file is there and could be read
    std::vector<TimeEvent> events;  // its events, damaged lines left out
    std::vector<std::string> said;  // "PATH line L: what", and why it could not be read
};

// Reads data_time.txt in `folder` (empty: the working folder).
RunTimes read_run_times(const std::string& folder);

// The events of a time file's text; damaged lines are said in `said` as
// "line L: what", a few of each file, the rest counted; a last line without
// its end is left out.
std::vector<TimeEvent> time_events_of(const std::string& text, std::vector<std::string>& said);
