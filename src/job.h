#pragma once

// A piece of work on a thread of its own, for a thread that must not wait
// for it (the window's): started, its progress read in thousandths, told to
// stop, and taken once done. The thread and the one that asked each hold a
// share of the work, so the asker may let go at any time (a window closed
// while the work waits on a disk) and the thread is detached safely.

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

struct Job {
    std::atomic<long long> progress{0};  // how far it has come, of whole
    std::atomic<long long> whole{1};
    std::atomic<bool> stop{false};       // the asker wants it no more
    std::atomic<bool> done{false};
};

// Runs work(*shared) on a thread of its own, which owns a share of it, and
// marks its job done after. T has a member `Job job`.
template <typename T, typename Work>
void start_job(const std::shared_ptr<T>& shared, Work work)
{
    std::thread([shared, work] {
        work(*shared);
        shared->job.done = true;
    }).detach();
}

// How far a job has come, 0 to 1000.
inline int thousandths(const Job& job)
{
    const long long whole = std::max(1LL, job.whole.load());
    return int(std::clamp(job.progress.load() * 1000 / whole, 0LL, 1000LL));
}

// Tells the job's thread to stop, if there is a job.
template <typename T>
void stop_job(const std::shared_ptr<T>& shared)
{
    if (shared)
        shared->job.stop = true;
}
