#include "recording/recorder.h"

#include "console/console_out.h"
#include "recording/log_file.h"
#include "steady_ms.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Passes come at most this often while samples stream in: another program
// reading the logs still sees each record within milliseconds, and the
// files are opened a few hundred times a second, not thousands.
constexpr auto pass_gap = std::chrono::milliseconds(5);
// A pass that failed (a full disk) is tried again this often, with a few
// samples only, until one goes in.
constexpr auto retry_gap = std::chrono::milliseconds(100);
constexpr std::size_t retry_samples = 1024;
// A pass writes at most this many samples (megabytes a log); the rest follow
// at once.
constexpr std::size_t pass_samples = 64 * 1024;

// While the logs cannot be written, the writer holds at most half the bound
// and the queue the rest, so a hand-over always finds older samples in the
// queue to give up and says them in a few lines, not one a sample.
std::size_t held_while_failing(const Recorder& recorder)
{
    return std::max<std::size_t>(1, recorder.logs.bound / 2);
}

// Samples given up at hand-over at a time, when the bound is reached.
std::size_t give_up_at_once(const Recorder& recorder)
{
    return std::max<std::size_t>(1, recorder.logs.bound / 16);
}

// The lock is held.
void note_held(Recorder& recorder)
{
    const SampleLogs& logs = recorder.logs;
    const std::deque<HandedSample>& waiting = logs.waiting;
    recorder.held = waiting.size();
    recorder.oldest_held = waiting.empty() ? 0 : waiting.front().number;
    recorder.newest_held = waiting.empty() ? 0 : waiting.back().number;
    recorder.oldest_held_ms = waiting.empty() ? 0 : waiting.front().handed_ms;
    recorder.logs_given_up = logs.given_up;
    if (recorder.stop)
        return;
    recorder.in_all = logs.in_all;
    std::copy(std::begin(logs.size_at), std::end(logs.size_at), std::begin(recorder.size_at));
}

// Takes what was handed over into the writer's hands: all of it, but
// while the logs cannot be written, as much as it holds then (unless all is
// asked for). The lock is held.
void take_queue(Recorder& recorder, std::vector<HandedSample>& taken, bool all = false)
{
    SampleLogs& logs = recorder.logs;
    if (logs.fault == 0 || all) {
        taken.swap(recorder.queue);
        logs.waiting.insert(logs.waiting.end(), taken.begin(), taken.end());
        taken.clear();
        // A burst's capacity is given back.
        if (taken.capacity() > pass_samples)
            taken.shrink_to_fit();
        return;
    }
    const std::size_t limit = held_while_failing(recorder);
    const std::size_t room = logs.waiting.size() < limit ? limit - logs.waiting.size() : 0;
    const auto end = recorder.queue.begin() + std::ptrdiff_t(std::min(room, recorder.queue.size()));
    logs.waiting.insert(logs.waiting.end(), recorder.queue.begin(), end);
    recorder.queue.erase(recorder.queue.begin(), end);
}

// What the logs and the time file took this run.
long long bytes_written(const Recorder& recorder)
{
    return recorder.logs.bytes_written + recorder.time.bytes_written;
}

// The events handed over go into the time file after the logs' pass, so
// it never holds them back. The lock is held on entry and on return.
void write_times(Recorder& recorder, std::unique_lock<std::mutex>& held)
{
    TimeFile& time = recorder.time;
    time.waiting.insert(time.waiting.end(), recorder.time_queue.begin(), recorder.time_queue.end());
    recorder.time_queue.clear();
    if (time.waiting.empty() || recorder.stop)
        return;
    held.unlock();
    write_time_pass(time, *recorder.messages);
    held.lock();
}

// After a pass: what went in is made durable when a sync is due, and the
// free space is looked at when a check is due. Never on the event thread.
void upkeep(Recorder& recorder, long long written_before)
{
    SampleLogs& logs = recorder.logs;
    const double now = steady_ms();
    if (bytes_written(recorder) > written_before)
        note_written(recorder.sync, now);
    if (sync_due(recorder.sync, now)) {
        make_durable(logs, *recorder.messages);
        make_time_durable(recorder.time, *recorder.messages);
        note_synced(recorder.sync, now);
    }
    long long free_bytes = 0;
    if (bytes_written(recorder) > written_before && room_check_due(recorder.room, now, recorder.room_check_every_ms)
        && free_bytes_here(free_bytes)) {
        if (auto said = note_room(recorder.room, now, free_bytes, logs.bytes_written))
            add_line(*recorder.messages, *said);
    }
}

// How long the writer may sleep with nothing handed over: until a sync is due.
std::chrono::steady_clock::time_point sleep_until(const Recorder& recorder)
{
    const double due = next_sync_ms(recorder.sync);
    if (due < 0)
        return std::chrono::steady_clock::now() + std::chrono::hours(24);
    return std::chrono::steady_clock::now()
        + std::chrono::microseconds((long long)(std::max(0.0, due - steady_ms()) * 1000));
}

// Waits for samples, events or the end; a disk that failed is tried again
// a retry_gap after the pass began.
void wait_for_work(Recorder& recorder, std::unique_lock<std::mutex>& held,
                   std::chrono::steady_clock::time_point began)
{
    const SampleLogs& logs = recorder.logs;
    if (logs.fault != 0 && !recorder.closing) {
        recorder.wake.wait_until(held, began + retry_gap, [&] { return recorder.closing || recorder.stop; });
        return;
    }
    recorder.idle = true;
    recorder.wake.wait_until(held, sleep_until(recorder), [&] {
        return recorder.closing || recorder.stop || !recorder.queue.empty() || !logs.waiting.empty()
            || !recorder.time_queue.empty();
    });
    recorder.idle = false;
}

// One pass over the samples handed over, the lock let go while it writes;
// false if the pass was told to stop.
bool write_handed(Recorder& recorder, std::unique_lock<std::mutex>& held, std::vector<HandedSample>& taken)
{
    SampleLogs& logs = recorder.logs;
    take_queue(recorder, taken);
    note_held(recorder);
    logs.echo_whole = recorder.echo_whole;
    const bool closing = recorder.closing;
    held.unlock();
    const long long written_before = bytes_written(recorder);
    if (!write_pass(logs, *recorder.messages, logs.fault != 0 ? retry_samples : pass_samples)) {
        held.lock();
        return false;
    }
    if (!recorder.stop) {
        give_up_past_bound(logs, *recorder.messages, held_while_failing(recorder));
        // At the end, a disk that cannot be written is not waited for.
        if (closing && logs.fault != 0) {
            held.lock();
            take_queue(recorder, taken, true);
            held.unlock();
            give_up_waiting(logs, *recorder.messages, log_error_text(logs.fault) + " (at the end)");
        }
        upkeep(recorder, written_before);
    }
    held.lock();
    write_times(recorder, held);
    note_held(recorder);
    recorder.fault = logs.fault;
    recorder.wake.notify_all();
    return true;
}

// Stopped, what a pass left part way is cut back to what all three logs
// hold, as made known, and nothing else is written; ended, the logs are
// made durable.
void finish_writing(Recorder& recorder, std::unique_lock<std::mutex>& held)
{
    if (recorder.stop) {
        const SampleNumber in_all = recorder.in_all;
        long long size_at[3];
        std::copy(std::begin(recorder.size_at), std::end(recorder.size_at), std::begin(size_at));
        held.unlock();
        cut_back_logs(in_all, size_at, *recorder.messages);
    } else {
        held.unlock();
        mark_half_records(recorder.logs);
        if (next_sync_ms(recorder.sync) >= 0) {
            make_durable(recorder.logs, *recorder.messages);
            make_time_durable(recorder.time, *recorder.messages);
        }
    }
    held.lock();
    recorder.ended = true;
    recorder.wake.notify_all();
}

void write_on_thread(Recorder& recorder)
{
    SampleLogs& logs = recorder.logs;
    logs.stop = &recorder.stop;
    std::unique_lock<std::mutex> held(recorder.lock);
    std::vector<HandedSample> taken;
    auto began = std::chrono::steady_clock::now() - retry_gap;
    while (!recorder.stop) {
        wait_for_work(recorder, held, began);
        if (recorder.stop)
            break;
        if (recorder.queue.empty() && logs.waiting.empty()) {
            const long long written_before = bytes_written(recorder);
            write_times(recorder, held);
            held.unlock();
            upkeep(recorder, written_before);
            held.lock();
            // A sync can take seconds: samples handed over meanwhile, just
            // before the end was asked for, are still to be written.
            if (recorder.closing && recorder.queue.empty() && recorder.time_queue.empty())
                break;
            continue;
        }
        began = std::chrono::steady_clock::now();
        if (!write_handed(recorder, held, taken))
            break;
        if (!recorder.closing && !recorder.stop && logs.fault == 0 && logs.waiting.empty())
            recorder.wake.wait_until(held, began + pass_gap, [&] { return recorder.closing || recorder.stop; });
    }
    finish_writing(recorder, held);
}

}

Recorder::~Recorder()
{
    if (writer.joinable()) {
        finish_recording(*this, -1);
        writer.join();
    }
}

void start_recorder(Recorder& recorder, ConsoleOut& messages)
{
    recorder.messages = &messages;
    recorder.writer = std::thread([&recorder] { write_on_thread(recorder); });
}

bool recorder_has_room(Recorder& recorder)
{
    std::lock_guard<std::mutex> held(recorder.lock);
    return recorder.fault != 0 || recorder.queue.size() + recorder.held < recorder.logs.bound;
}

void record_sample(Recorder& recorder, const Sample& sample, SampleNumber number, double now_ms)
{
    std::unique_lock<std::mutex> held(recorder.lock);
    std::vector<HandedSample>& queue = recorder.queue;
    if (recorder.fault != 0 && queue.size() + recorder.held >= recorder.logs.bound && !queue.empty()) {
        const std::size_t count = std::min(queue.size(), give_up_at_once(recorder));
        const std::string said = samples_between(queue.front().number, queue[count - 1].number)
            + " not in the logs: " + log_error_text(recorder.fault);
        queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(count));
        recorder.given_up += SampleNumber(count);
        held.unlock();
        add_line(*recorder.messages, said);
        held.lock();
    }
    queue.push_back({number, sample, now_ms});
    recorder.newest_handed = number;
    if (recorder.idle)
        recorder.wake.notify_all();
}

void record_time(Recorder& recorder, const TimeEvent& event)
{
    std::lock_guard<std::mutex> held(recorder.lock);
    recorder.time_queue.push_back(event);
    if (recorder.idle)
        recorder.wake.notify_all();
}

void note_echo(Recorder& recorder, bool whole)
{
    std::lock_guard<std::mutex> held(recorder.lock);
    recorder.echo_whole = whole;
}

LogsLag logs_lag(Recorder& recorder)
{
    std::lock_guard<std::mutex> held(recorder.lock);
    LogsLag lag;
    lag.waiting = recorder.held + recorder.queue.size();
    if (recorder.held > 0) {
        lag.oldest = recorder.oldest_held;
        lag.oldest_ms = recorder.oldest_held_ms;
    } else if (!recorder.queue.empty()) {
        lag.oldest = recorder.queue.front().number;
        lag.oldest_ms = recorder.queue.front().handed_ms;
    }
    lag.newest = !recorder.queue.empty() ? recorder.queue.back().number : recorder.newest_held;
    lag.in_all = recorder.in_all;
    std::copy(std::begin(recorder.size_at), std::end(recorder.size_at), std::begin(lag.size_at));
    lag.newest_handed = recorder.newest_handed;
    lag.given_up = recorder.given_up + recorder.logs_given_up;
    return lag;
}

std::string what_the_logs_hold(const LogsLag& lag)
{
    // Samples given up were said when they were; none waits past them.
    const bool all_but_given_up = lag.waiting == 0 && lag.given_up > 0;
    if (lag.newest_handed > lag.in_all && !all_but_given_up)
        return samples_between(lag.in_all + 1, lag.newest_handed) + " not in the logs";
    return lag.given_up == 0 ? "every sample is in the logs" : "every sample not given up is in the logs";
}

namespace {

// Tells the writer to end, when it has written everything or at once, and
// waits at most wait_ms (-1: until it has); true when it has ended.
bool end_writer(Recorder& recorder, bool at_once, int wait_ms)
{
    std::unique_lock<std::mutex> held(recorder.lock);
    if (!recorder.writer.joinable())
        return true;
    if (at_once)
        recorder.stop = true;
    else
        recorder.closing = true;
    recorder.wake.notify_all();
    if (wait_ms < 0)
        recorder.wake.wait(held, [&] { return recorder.ended; });
    else
        recorder.wake.wait_for(held, std::chrono::milliseconds(wait_ms), [&] { return recorder.ended; });
    return recorder.ended;
}

}

bool finish_recording(Recorder& recorder, int wait_ms)
{
    return end_writer(recorder, false, wait_ms);
}

bool end_recording_now(Recorder& recorder, int wait_ms)
{
    return end_writer(recorder, true, wait_ms);
}
