#pragma once

#include "review/log_reading.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// Records handed from a log's reader to the run's, a batch at a time, at
// most a few batches waiting, so the logs are read side by side in bounded
// memory.
struct RecordQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<LogRecord>> batches;
    std::vector<std::vector<LogRecord>> spare;  // taken and handed back, kept warm for the reader
    std::size_t most = 3;
    bool ended = false;      // the reader is done: no more batches
    bool abandoned = false;  // the taker is done: none are wanted
};

// Waits for room; false if the batches are no longer wanted.
bool put_records(RecordQueue& queue, std::vector<LogRecord>&& batch);

// Waits for the next batch; false once the reader ended and all are taken,
// or the queue was abandoned.
bool take_records(RecordQueue& queue, std::vector<LogRecord>& batch);

// A batch taken and done with, for the reader to fill again.
void give_back_records(RecordQueue& queue, std::vector<LogRecord>&& batch);

// An empty batch to fill: one given back, or a new one.
std::vector<LogRecord> spare_records(RecordQueue& queue);

void end_records(RecordQueue& queue);
void abandon_records(RecordQueue& queue);
