#pragma once

#include "review/log_reading.h"

#include <atomic>
#include <string>
#include <vector>

// A recorded run as its three logs hold it.
struct RecordedRun {
    LogSummary logs[3];          // data_x.txt, data_y.txt, data_z.txt
    SampleNumber first = 1;      // the number of the first sample shown
    SampleNumber count = 0;      // samples shown: as far as the three logs agree
    std::vector<std::string> said;  // what is wrong with the logs, a line each
    bool unreadable = false;     // a log is missing or cannot be read: nothing to show
};

// Bytes of the three logs in folder, for a progress bar's whole.
long long run_size(const std::string& folder);

// Reads the three logs of folder, each on a thread of its own; progress
// counts the bytes read, stop ends the reading early.
RecordedRun read_run(const std::string& folder, std::atomic<long long>& progress, const std::atomic<bool>& stop);

// "1,234,567": the numbers a person reads in the review window.
std::string grouped(SampleNumber number);
