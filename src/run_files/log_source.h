#pragma once

#include <cstdio>

// The calls that differ between systems in reading a log: one file per
// system. Offsets and sizes are 64-bit everywhere: a day's log is past 4 GiB.

// Why a log cannot be read: an errno, or this for a FIFO, a device or a
// socket in its place, which reading would wait on for ever (a FIFO's open
// waits for a writer; a device may never end).
inline constexpr int log_not_a_file = -1;

// Opens the log at path to read it in binary; null, with why in error, if it
// cannot be opened or is no regular file. Never waits.
std::FILE* open_log_to_read(const char* path, int& error);

// Moves to offset bytes from the start; false if it cannot.
bool seek_log(std::FILE* file, long long offset);

// The size of the file at path in bytes; -1 if it cannot be told.
long long log_bytes(const char* path);

// What tells a log from another and from itself changed: a summary kept of
// it is used only while all of these stay the same.
struct LogIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;  // the file's index; 0 where the system has none (Windows' stat)
    long long size = 0;
    long long modified_ns = 0;
};

// False if the file at path cannot be looked at.
bool log_identity(const char* path, LogIdentity& identity);
