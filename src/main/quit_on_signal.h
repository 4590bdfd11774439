#pragma once

#include <optional>
#include <string>

// Makes SIGINT, SIGTERM and SIGHUP end the event loop like closing the
// window does, between two ticks, so a sample is never cut off between its
// echo and its three records. A second signal while the first is still
// being handled ends the program at once. Nothing when that is set up;
// otherwise why not.
std::optional<std::string> quit_on_signal();
