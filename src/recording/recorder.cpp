#include "recording/recorder.h"

#include "console_out.h"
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

void note_held(Recorder& recorder)
{
    const std::deque<HandedSample>& waiting = recorder.logs.waiting;
    recorder.held = waiting.size();
    recorder.oldest_held = waiting.empty() ? 0 : waiting.front().number;
    recorder.newest_held = waiting.empty() ? 0 : waiting.back().number;
    recorder.oldest_held_ms = waiting.empty() ? 0 : waiting.front().handed_ms;
}

// After a pass: what went in is made durable when a sync is due, and the
// free space is looked at when a check is due. Never on the event thread.
void upkeep(Recorder& recorder, long long written_before)
{
    SampleLogs& logs = recorder.logs;
    const double now = steady_ms();
    if (logs.bytes_written > written_before)
        note_written(recorder.sync, now);
    if (sync_due(recorder.sync, now)) {
        make_durable(logs, *recorder.messages);
        note_synced(recorder.sync, now);
    }
    long long free_bytes = 0;
    if (logs.bytes_written > written_before && room_check_due(recorder.room, now, recorder.room_check_every_ms)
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

void write_on_thread(Recorder& recorder)
{
    SampleLogs& logs = recorder.logs;
    std::unique_lock<std::mutex> held(recorder.lock);
    std::vector<HandedSample> taken;
    auto began = std::chrono::steady_clock::now() - retry_gap;
    for (;;) {
        if (logs.fault != 0 && !recorder.closing)
            recorder.wake.wait_until(held, began + retry_gap, [&] { return recorder.closing; });
        else {
            recorder.idle = true;
            recorder.wake.wait_until(held, sleep_until(recorder), [&] {
                return recorder.closing || !recorder.queue.empty() || !logs.waiting.empty();
            });
            recorder.idle = false;
        }
        if (recorder.queue.empty() && logs.waiting.empty()) {
            held.unlock();
            upkeep(recorder, logs.bytes_written);
            held.lock();
            // A sync can take seconds: samples handed over meanwhile, just
            // before the end was asked for, are still to be written.
            if (recorder.closing && recorder.queue.empty())
                break;
            continue;
        }
        began = std::chrono::steady_clock::now();
        taken.swap(recorder.queue);
        logs.waiting.insert(logs.waiting.end(), taken.begin(), taken.end());
        taken.clear();
        note_held(recorder);
        logs.echo_whole = recorder.echo_whole;
        const bool closing = recorder.closing;
        held.unlock();

        const long long written_before = logs.bytes_written;
        write_pass(logs, *recorder.messages, logs.fault != 0 ? retry_samples : pass_samples);
        give_up_past_bound(logs, *recorder.messages);
        // At the end, a disk that cannot be written is not waited for.
        if (closing && logs.fault != 0)
            give_up_waiting(logs, *recorder.messages, std::string(std::strerror(logs.fault)) + " (at the end)");
        upkeep(recorder, written_before);

        held.lock();
        note_held(recorder);
        recorder.failing = logs.fault != 0;
        recorder.wake.notify_all();
        if (!recorder.closing && logs.fault == 0 && logs.waiting.empty())
            recorder.wake.wait_until(held, began + pass_gap, [&] { return recorder.closing; });
    }
    held.unlock();
    mark_half_records(logs);
    if (next_sync_ms(recorder.sync) >= 0)
        make_durable(logs, *recorder.messages);
    held.lock();
    recorder.ended = true;
    recorder.wake.notify_all();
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
    return recorder.failing || recorder.queue.size() + recorder.held < recorder.logs.bound;
}

void record_sample(Recorder& recorder, const Sample& sample, SampleNumber number, double now_ms)
{
    std::lock_guard<std::mutex> held(recorder.lock);
    recorder.queue.push_back({number, sample, now_ms});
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
    return lag;
}

bool finish_recording(Recorder& recorder, int wait_ms)
{
    std::unique_lock<std::mutex> held(recorder.lock);
    if (!recorder.writer.joinable())
        return true;
    recorder.closing = true;
    recorder.wake.notify_all();
    if (wait_ms < 0)
        recorder.wake.wait(held, [&] { return recorder.ended; });
    else
        recorder.wake.wait_for(held, std::chrono::milliseconds(wait_ms), [&] { return recorder.ended; });
    return recorder.ended;
}
