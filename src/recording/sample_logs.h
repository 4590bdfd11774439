#pragma once

#include "sample.h"

struct ConsoleOut;

// The three per-axis logs in the working directory, in the order X, Y, Z.
inline constexpr const char* log_file_names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};

// Which logs are failing now, so a lasting fault is reported once, when it
// starts, and once more when writing works again.
struct SampleLogs {
    bool failing[3] = {false, false, false};
    // Half a record was left that could not be cut back off: it is marked
    // and ended before the next record, and said once.
    bool half_record[3] = {false, false, false};
    bool said_half_record[3] = {false, false, false};
};

// Creates the three logs, or truncates them if they exist.
void empty_logs(SampleLogs& logs, ConsoleOut& messages);

// Appends "number<TAB>value\n" to each log, opening and closing each file,
// so every record is in the file when this returns: another program reading
// the logs sees it, and it outlives a crash of this program. It is not
// synced, so a crash of the machine may still lose it.
void record_sample(SampleLogs& logs, const Sample& sample, SampleNumber number, ConsoleOut& messages);
