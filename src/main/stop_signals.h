#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The requests to stop that come from outside the window: SIGINT (Ctrl+C),
// SIGTERM and SIGHUP (the terminal closed), or on Windows Ctrl+C, Ctrl+Break
// and the console closed, each given a signal's number. One file per system.

// From now on the first request is noted on stop_request_handle(), for the
// event loop to end between two ticks, so a sample is never cut off between
// its echo and its three records; a second while the first is still being
// handled ends the program at once. Nothing when that is set up; otherwise
// why not.
std::optional<std::string> catch_stop_requests();

// What the event loop watches for a request: a descriptor, or a Windows
// event handle.
std::intptr_t stop_request_handle();

// Takes the requests noted: the number of the last, or 0.
int take_stop_requests();

// The event loop has ended and the program writes what is left: from now on
// a request is only noted, for signal_came, and does not end the program.
void note_signals_while_ending();

// The number of a request that came since note_signals_while_ending, or 0;
// waits at most wait_ms.
int signal_came(int wait_ms);
