#pragma once

#include <string_view>

struct Run;

// Opens run.settings' port (creating it on first use) and discards what is
// pending on it. On failure says why on run.messages and returns false.
bool open_serial_port(Run& run);

// Drops every byte received and not yet taken: ours, Qt's and the device
// queue's. The bytes are read rather than flushed unseen, so the rest of a
// line the drop cut in two is skipped too and the next line is taken whole.
void discard_pending_input(Run& run);

// Moves what the port has received into run.received, as far as it has room,
// then takes the next line from it if there is one.
bool next_line(Run& run, std::string_view& line);

// Bytes received and not yet taken as samples.
long long bytes_waiting(const Run& run);

// After the device went away: keeps what Qt still holds for it, then closes
// the port, so the same name can be opened again when the device is back.
void close_lost_port(Run& run);

// Says that the device went away and stops measuring, as Stop does; what was
// received and not taken (at most part of a line, unless measuring was off)
// is dropped.
void report_lost_port(Run& run);
