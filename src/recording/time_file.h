#pragma once

// The run's time file beside the three logs: one line an event, "N<TAB>
// 2026-12-17T16:58:03.123456Z<TAB>event", so a reader can give every sample
// its time, the device's real rate and every pause. The logs themselves
// stay as they are.

#include "run_files/time_events.h"

#include <string>
#include <vector>

struct ConsoleOut;

// Events held for the file at most (a day of marks a second, and more):
// past this, while the file cannot be written, the oldest are given up.
inline constexpr std::size_t max_waiting_events = 100'000;

// The file as its writer keeps it; the logs' writer writes it in its passes.
struct TimeFile {
    std::vector<TimeEvent> waiting;  // not yet in the file, oldest first
    int fault = 0;                   // why the last pass did not go in, or 0
    bool fault_said = false;
    long long bytes_written = 0;
    long long given_up = 0;          // events given up while it could not be written, said once it can
};

// Creates the file, or empties it if it exists, with the logs at start.
void empty_time_file(TimeFile& file, ConsoleOut& messages);

// Appends the waiting events in whole lines, one open, append and close: a
// write that fails part way is cut back, and the events wait for the next
// pass. A fault is said once when it starts and once when lines go in
// again; it never holds the logs back.
void write_time_pass(TimeFile& file, ConsoleOut& messages);

// Forces what the file holds to the disk, as the logs are.
void make_time_durable(TimeFile& file, ConsoleOut& messages);
