#pragma once

#include <cstdio>

// The one call that differs between systems in reading a log: one file per
// system.

// Why a log cannot be read: an errno, or this for a FIFO, a device or a
// socket in its place, which reading would wait on for ever (a FIFO's open
// waits for a writer; a device may never end).
inline constexpr int log_not_a_file = -1;

// Opens the log at path to read it in binary; null, with why in error, if it
// cannot be opened or is no regular file. Never waits.
std::FILE* open_log_to_read(const char* path, int& error);
