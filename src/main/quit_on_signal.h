#pragma once

#include <optional>
#include <string>

// Makes a request to stop from outside the window (Ctrl+C, SIGTERM, SIGHUP;
// on Windows Ctrl+C, Ctrl+Break, the console closed) end the event loop as
// closing the window does, between two ticks. Nothing when that is set up;
// otherwise why not.
std::optional<std::string> quit_on_signal();
