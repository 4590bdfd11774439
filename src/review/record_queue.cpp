/*
 * Passes batches between threads under one mutex, with one condition variable for both sides.
 * Putting waits while the queue is full, taking while it is empty; ending lets the waiting batches
 * drain, abandoning drops them and wakes both sides. Emptied batches go back through the spare
 * list.
 */
#include "review/record_queue.h"

bool put_records(RecordQueue& queue, std::vector<LogRecord>&& batch)
{
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.abandoned || queue.batches.size() < queue.most; });
    if (queue.abandoned)
        return false;
    queue.batches.push_back(std::move(batch));
    queue.changed.notify_all();
    return true;
}

bool take_records(RecordQueue& queue, std::vector<LogRecord>& batch)
{
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.abandoned || queue.ended || !queue.batches.empty(); });
    // An ended queue still hands out what is waiting; only an empty one returns false.
    if (queue.abandoned || queue.batches.empty())
        return false;
    batch = std::move(queue.batches.front());
    queue.batches.pop_front();
    queue.changed.notify_all();
    return true;
}

void give_back_records(RecordQueue& queue, std::vector<LogRecord>&& batch)
{
    // Cleared before locking, so destroying the records does not hold up the other side.
    batch.clear();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // With most at 3, up to four spares are kept; further ones are freed.
    if (queue.spare.size() < queue.most + 1)
        queue.spare.push_back(std::move(batch));
}

std::vector<LogRecord> spare_records(RecordQueue& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.spare.empty())
        return {};
    std::vector<LogRecord> batch = std::move(queue.spare.back());
    queue.spare.pop_back();
    return batch;
}

void end_records(RecordQueue& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.ended = true;
    queue.changed.notify_all();
}

void abandon_records(RecordQueue& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.abandoned = true;
    queue.batches.clear();
    queue.spare.clear();
    queue.changed.notify_all();
}
