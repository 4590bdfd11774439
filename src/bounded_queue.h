#pragma once

// Items handed from one thread to another, at most a few waiting, so a fast
// producer waits for its consumer instead of filling memory. The consumer
// may hand taken items back for their storage, and either side may end it:
// the producer when it has no more (the rest are still taken), the consumer
// when it wants no more (a waiting producer is let go at once).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

template <typename T>
struct BoundedQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> items;
    std::vector<T> spare;    // taken and handed back, kept warm for the producer
    std::size_t most = 3;    // items waiting at most
    bool ended = false;      // the producer has no more
    bool abandoned = false;  // the consumer wants no more
};

// Waits for room; false, the item dropped, if none are wanted any more.
template <typename T>
bool put(BoundedQueue<T>& queue, T&& item)
{
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.abandoned || queue.items.size() < queue.most; });
    if (queue.abandoned)
        return false;
    queue.items.push_back(std::move(item));
    queue.changed.notify_all();
    return true;
}

// Waits for the next item; false once the producer ended and all are
// taken, or the queue was abandoned.
template <typename T>
bool take(BoundedQueue<T>& queue, T& item)
{
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.abandoned || queue.ended || !queue.items.empty(); });
    if (queue.abandoned || queue.items.empty())
        return false;
    item = std::move(queue.items.front());
    queue.items.pop_front();
    queue.changed.notify_all();
    return true;
}

// An item taken and done with, its storage kept for the producer.
template <typename T>
void give_back(BoundedQueue<T>& queue, T&& item)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.spare.size() < queue.most + 1)
        queue.spare.push_back(std::move(item));
}

// An item to fill: one handed back (as it was left), or a new one.
template <typename T>
T spare_item(BoundedQueue<T>& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.spare.empty())
        return T();
    T item = std::move(queue.spare.back());
    queue.spare.pop_back();
    return item;
}

template <typename T>
void end_queue(BoundedQueue<T>& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.ended = true;
    queue.changed.notify_all();
}

template <typename T>
void abandon_queue(BoundedQueue<T>& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.abandoned = true;
    queue.items.clear();
    queue.spare.clear();
    queue.changed.notify_all();
}
