#pragma once

#include "sample.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A log's lines as records ("N<TAB>value"), taken alike by the first read of
// a log and by a read at a place in it, so both take the same lines.

// A longer line is no record: it is said once and passed over, never held
// (a crash can leave a long tail with no line end).
inline constexpr std::size_t longest_line = 4096;
// Lines said of each kind of fault in a log before the rest are counted.
inline constexpr int problems_said = 5;

struct LogRecord {
    SampleNumber number = 0;
    double value = 0;
    long long offset = 0;  // where its line starts in the file
};

// Where a scan of a log is: records come in order of their numbers; a line
// that is no record, or a number not above the one before, is damage.
struct LogScan {
    bool say = true;                    // keep what is wrong, for the user
    std::vector<std::string> problems;  // the first few, each "line L: what"
    long long more_problems = 0;        // past those
    long long line = 0;                 // lines ended so far
    long long offset = 0;               // of the next byte
    bool any = false;
    SampleNumber previous = 0;          // the number of the last record taken
    std::string held;                   // a line begun in the bytes before
    long long held_offset = 0;
    bool overlong = false;              // the line begun is past longest_line
    // A record cut off while it was written, said unless a record of its
    // number follows (the writer's own mend).
    bool cut_pending = false;
    std::string cut_text;               // what of the record went in
    long long cut_line = 0;
};

// Scans the next bytes of the log, adding its records to records.
void scan_bytes(LogScan& scan, const char* data, std::size_t size, std::vector<LogRecord>& records);

// The end of the log: true if its last line has no end (being written, or
// cut short), which is then not taken.
bool scan_end(LogScan& scan);

struct LogFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, LogFileCloser>;

// The values of the records numbered first .. first + count - 1 of the log,
// reading from offset, where a record at or before the first starts: the
// records between are passed over as the first read passed them. False if
// the file does not hold them so (it changed since it was read).
bool read_values_at(std::FILE* file, long long offset, SampleNumber first, SampleNumber count,
                    std::vector<double>& values);
