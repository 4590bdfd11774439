#pragma once

#include <string_view>

struct Run;

// Opens run.settings' port (creating it on first use) and discards what is
// pending on it. On failure says why on run.messages and returns false.
bool open_serial_port(Run& run);

// Drops every byte received and not yet taken: the device's, Qt's and ours.
void discard_pending_input(Run& run);

// Moves what the port has received into run.received, as far as it has room,
// then takes the next complete line from it if there is one.
bool next_line(Run& run, std::string_view& line);

// Bytes received and not yet taken as samples.
long long bytes_waiting(const Run& run);
