#pragma once

#include <csignal>
#include <cstddef>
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

// The device goes away: a reader sees it hang up, and its name is gone. Its
// number is not given to another pseudo-terminal while this process lives.
void close_pseudo_terminal(PseudoTerminal& device);

// A reader has the port open: the device side sees no hang-up.
bool reader_present(const PseudoTerminal& device);

// Waits until the reader has been gone for a second, so what it had not taken
// yet is not cut off by closing; true then, false if `stop` was set first.
bool wait_for_reader_to_leave(const PseudoTerminal& device, const volatile std::sig_atomic_t& stop);

// Seconds on the monotonic clock.
double now_seconds();

enum class Sent { ok, reader_gone, stopped };

// Hands the reader what it takes of `unsent`, erasing what went: waits while
// more than `keep_at_most` bytes are left (0: until all went), else returns
// once the reader takes no more now. A hang-up that lasts a second means the
// reader is gone.
Sent send_to_reader(int master, std::string& unsent, std::size_t keep_at_most, const volatile std::sig_atomic_t& stop);
