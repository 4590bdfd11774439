#pragma once

#include "sample.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Samples per block of a log's summary, at three levels: the smallest and
// largest value of every block, so a picture of any stretch of a long run is
// made from a few blocks per pixel column.
inline constexpr int block_levels = 3;
inline constexpr SampleNumber block_sizes[block_levels] = {16, 1024, 65536};
// Records between the places kept for finding a record in the file: each
// smallest block's values can be read on their own.
inline constexpr SampleNumber offset_every = block_sizes[0];
// Lines said of each kind of fault in a log before the rest are counted.
inline constexpr int problems_said = 5;

struct BlockSpan {
    double low = 0;
    double high = 0;
};

// What reading one log found: its records in order from its first, as far
// as they follow one another, summarised; and what is wrong past them.
struct LogSummary {
    std::string path;
    int error = 0;                 // why the log could not be read: an errno, or log_not_a_file
    SampleNumber first = 0;        // the number of its first record
    SampleNumber count = 0;        // records first, first + 1, ... in order
    std::vector<BlockSpan> blocks[block_levels];  // block i of a level: records first + i * its size ...
    std::vector<long long> offsets;  // where records first + i * offset_every start in the file
    std::vector<std::string> problems;  // the first few, each "line L: what"
    long long more_problems = 0;     // past those
    bool unended = false;            // a last line without its end: still being written
};

// Reads the log at path once. progress is the bytes read so far, for a
// progress bar; stop, when set, ends the reading early (count then says how
// far it came).
LogSummary read_log(const std::string& path, std::atomic<long long>& progress, const std::atomic<bool>& stop);

struct LogFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, LogFileCloser>;

// A log read by read_log, opened for reading its values; null if it cannot be.
LogFile open_log(const LogSummary& log);

// The values of the records number first_wanted .. first_wanted + count - 1
// of the log, which lie within its count; false if the file no longer holds
// them as read.
bool read_values(const LogSummary& log, std::FILE* file, SampleNumber first_wanted, SampleNumber count,
                 std::vector<double>& values);
