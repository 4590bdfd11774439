#pragma once

// Records read back from logs still being written, off the window's
// thread: a disk that stalls holds up only the reading, never the window.

#include "sample.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Records first .. first + count - 1 of each log, read from the offset
// where a record at or before the first begins.
struct ReadBackAsk {
    std::string paths[3];
    long long offset[3] = {0, 0, 0};
    SampleNumber first = 0;
    SampleNumber count = 0;
};

// One reading at a time, the newest asked for next; a thread reads while
// there is something asked, and owns its share of this.
struct ReadBack {
    std::mutex mutex;
    bool running = false;
    bool asked = false;
    ReadBackAsk ask;
    long long asked_id = 0;
    bool ready = false;
    long long ready_id = 0;
    std::vector<double> values[3];  // empty where the logs did not hold every record asked for
};

// Asks for records; the id of the request.
long long ask_read_back(const std::shared_ptr<ReadBack>& reading, const ReadBackAsk& ask);

// The newest reading done, if one is: its id and its values (empty where
// the logs did not hold every record asked for).
bool take_read_back(ReadBack& reading, long long& id, std::vector<double> (&values)[3]);
