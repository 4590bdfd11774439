#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The requests to stop that come from outside the window: SIGINT (Ctrl+C),
// SIGTERM and SIGHUP (the terminal closed), or on Windows Ctrl+C, Ctrl+Break
// and the console closed, each given a signal's number. One file per system.

// From now on each request is noted on stop_request_handle(): the first for
// the event loop to end between two ticks, so a sample is never cut off
// between its echo and its three records, the next for the end, which then
// ends at once and says what is not in the logs. Nothing when that is set
// up; otherwise why not.
std::optional<std::string> catch_stop_requests();

// What the event loop watches for a request: a descriptor, or a Windows
// event handle.
std::intptr_t stop_request_handle();

// Takes the first request noted: its number, or 0; a later one is left
// for signal_came.
int take_stop_requests();

// The event loop has ended and the program writes what is left: a request
// noted since the event loop took its first, or from now on, is for
// signal_came.
void note_signals_while_ending();

// The number of a request noted and not yet taken, or 0; waits at most
// wait_ms.
int signal_came(int wait_ms);
