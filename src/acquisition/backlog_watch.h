#pragma once

// Notices when the device sends faster than samples are taken: the bytes
// waiting on the port pass what the program takes in one second.
struct BacklogWatch {
    long window_start_ms = -1;  // start of the current one-second count
    long taken_in_window = 0;
    long taken_per_second = 0;  // samples taken in the last full second
    bool reported = false;      // said once per run
};

// Counts one sample taken at now_ms, with waiting_bytes still on the port
// and line_bytes in the line just taken. True once, when the backlog first
// passes one second's worth of samples.
bool backlog_passes_one_second(BacklogWatch& watch, long now_ms, long long waiting_bytes, long line_bytes);
