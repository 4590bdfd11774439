#pragma once

#include <optional>
#include <string>

// Makes SIGINT, SIGTERM and SIGHUP end the event loop like closing the
// window does, between two ticks, so a sample is never cut off between its
// echo and its three records. A second signal while the first is still
// being handled ends the program at once. Nothing when that is set up;
// otherwise why not.
std::optional<std::string> quit_on_signal();

// The event loop has ended and the program writes what is left: from now on
// a signal is only noted, for signal_came, and does not end the program.
void note_signals_while_ending();

// The number of a signal that came since note_signals_while_ending, or 0;
// waits at most wait_ms.
int signal_came(int wait_ms);
