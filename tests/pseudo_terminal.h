#pragma once

#include <string>

// A device on a pseudo-terminal: the program opens `path`, the test writes
// to `master`. Raw, so every byte arrives as written.
struct PseudoTerminal {
    int master = -1;
    std::string path;
};

PseudoTerminal open_pseudo_terminal();
void write_bytes(const PseudoTerminal& device, const std::string& bytes);
void close_pseudo_terminal(PseudoTerminal& device);
