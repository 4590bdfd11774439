#pragma once

// The forms a log may take, each a row of plain functions: a reader asks the
// log's first bytes which row it is in and then reads it only through that
// row, so another form is one file of its functions and one row here.

#include "run_files/log_reading.h"
#include "run_files/record_form.h"

#include <cstdio>
#include <string_view>
#include <vector>

struct LogFormat {
    const char* name;
    // Whether a log whose first bytes are these is in this form.
    bool (*recognises)(std::string_view head);
    // Opens the log at path to read, never waiting; null, with why in error.
    std::FILE* (*open)(const char* path, int& error);
    // Takes the log's next bytes, adding its records to records; then its
    // end, true if its last line had no end.
    void (*scan)(LogScan& scan, const char* data, std::size_t size, std::vector<LogRecord>& records);
    bool (*scan_end)(LogScan& scan);
    // The values of the records first .. first + count - 1, read from
    // offset, where a record at or before the first starts.
    bool (*read_at)(std::FILE* file, long long offset, SampleNumber first, SampleNumber count,
                    std::vector<double>& values);
    // One line, without its end, for a reader that takes the lines itself.
    RecordLine (*read_line)(std::string_view line);
};

// The recorder's own form, "N<TAB>value" a line.
extern const LogFormat tab_records_format;

inline constexpr int log_format_count = 1;
extern const LogFormat* const log_formats[log_format_count];

// How many of a log's first bytes are looked at to tell its form.
inline constexpr std::size_t log_head_bytes = 4096;

// The form of a log beginning with head: the first row that recognises it;
// the recorder's own when none does, whose reading then says line by line
// what is wrong.
const LogFormat& format_of_head(std::string_view head);

// The form of the log at path, from its first bytes; the recorder's own
// when it cannot be read (its open then says why).
const LogFormat& format_of_log(const char* path);

// A hash of the log's first log_head_bytes (0 if it cannot be read): a log
// emptied and written again by another run begins otherwise, though it may
// have grown past the size it had.
unsigned long long log_head_hash(const char* path);
