#pragma once

struct Run;
class QByteArray;
class QSerialPort;

// Longest line taken as it is; bytes that keep coming without a line feed
// are cut into lines of this length, so nothing waits for ever.
inline constexpr int max_line_length = 4096;

// Opens run.settings' port (creating it on first use) and discards what is
// pending on it. On failure says why on run.messages and returns false.
bool open_serial_port(Run& run);

// Drops every byte received and not yet taken, the port's and our own.
void discard_pending_input(QSerialPort& port);

// Takes the next complete line (line feed included) if one has arrived.
bool next_line(QSerialPort& port, QByteArray& line);
