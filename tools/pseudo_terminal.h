#pragma once

#include <string>

// A simulated device on a pseudo-terminal: a reader opens `path` like any
// serial port, the device side writes to `master`. Raw, so every byte
// arrives as written, CR LF included.
struct PseudoTerminal {
    int master = -1;
    std::string path;
};

// Master -1 if the system will not make one.
PseudoTerminal open_pseudo_terminal();

// Writes all of bytes, waiting while the reader's side is full; throws if the
// pseudo-terminal will not take them.
void write_bytes(const PseudoTerminal& device, const std::string& bytes);

void close_pseudo_terminal(PseudoTerminal& device);
