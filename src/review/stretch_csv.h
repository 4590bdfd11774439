#pragma once

// A stretch of a recorded run for other tools: "sample,time_s,x,y,z", one
// row a sample in all three logs, its values as the logs hold them, its
// time in seconds from the run's first sample (empty where it is not
// known). The logs are streamed: a stretch of any length is written.

#include "review/sample_times.h"

#include <atomic>
#include <string>
#include <vector>

struct CsvRequest {
    std::string folder;          // the run's folder; empty: the working folder
    std::string file;            // where the rows go
    SampleNumber from = -1;      // the first sample's number; -1: the run's first
    SampleNumber to = -1;        // the last's; -1: the run's last
    double from_s = -1;          // or the first at or after this time
    double to_s = -1;            // and the last at or before this one
    const std::atomic<bool>* stop = nullptr;  // set: the writing ends, nothing left under the name
};

struct CsvWritten {
    bool ok = false;
    bool stopped = false;           // by `stop`, the file not written
    std::vector<std::string> said;  // why not, in one line
};

// `times` tells each sample's time (not known: the column stays empty);
// `first` is the run's first sample, which time 0 is.
CsvWritten write_stretch_csv(const CsvRequest& request, const SampleTimes& times);

// The sample numbers a stretch in seconds covers, first and last; false if
// none.
bool samples_in_seconds(const SampleTimes& times, SampleNumber first, SampleNumber last, double from_s, double to_s,
                        SampleNumber& from, SampleNumber& to);
