#pragma once

// Notices when the device sends faster than samples are taken: the bytes
// waiting would take more than a second to work off at the rate the program
// takes lines when they queue up. Said once per episode: again only after
// the backlog was worked off, or dropped by Start, and built up again.
struct BacklogWatch {
    double last_take_ms = -1;  // the last take while measuring; -1 after a pause
    bool line_left = false;    // the last take left a whole line waiting
    // Takes that followed one which left a line waiting: the program was busy
    // in between, so their spacing is what a line costs it.
    double busy_ms = 0;
    double busy_bytes = 0;
    long busy_takes = 0;
    bool said = false;
};

// Counts one line of line_bytes taken at now_ms, after which untaken_bytes
// wait and line_left says whether a whole line is among them. True when the
// backlog has just passed one second of taking.
bool backlog_passes_one_second(BacklogWatch& watch, double now_ms, long line_bytes, long long untaken_bytes,
                               bool line_left);

// Measuring stopped: the time until the next take is not taking time.
void pause_backlog_watch(BacklogWatch& watch);

// Start dropped the backlog: the episode, if any, is over.
void forget_backlog(BacklogWatch& watch);
