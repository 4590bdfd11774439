/*
 * Buffers console lines under one lock and writes them the way that was opened: at once to a
 * std::ostream, from write_pending to a descriptor that does not wait, or from a writer thread.
 * add_lines puts text in pending; the writer thread swaps it out as a batch and writes with the
 * lock released, so a slow console does not hold up whoever adds lines. A failure ends writing for
 * good and is handed out once by write_pending. A writer thread is ended by stop_writer or,
 * failing that, by the destructor, which waits without a limit.
 */
#include "console/console_out.h"

#include "console/console_out_native.h"

#include <cerrno>
#include <chrono>

namespace {

// Batches follow each other at most this often: a few hundred wake-ups a
// second rather than one for every tick.
constexpr auto batch_gap = std::chrono::milliseconds(5);

// The writer thread: everything pending, one batch at a time, until closed
// with nothing left or writing fails.
void write_on_thread(ConsoleOut& out)
{
    std::unique_lock<std::mutex> held(out.lock);
    std::string batch;
    for (;;) {
        out.idle = true;
        // Closing alone does not end the thread: lines still pending are written first, and it
        // returns here only when woken with nothing left.
        out.wake.wait(held, [&] { return out.closing || !out.pending.empty(); });
        out.idle = false;
        if (out.pending.empty())
            return;
        batch.swap(out.pending);
        // After the swap pending holds the previous batch, already written; left there, it would
        // go out twice.
        out.pending.clear();
        // These bytes still count against the capacity: with 100 allowed, 60 in flight and 30
        // pending, a line of 20 is refused, since 110 is over.
        out.in_flight = batch.size();
        held.unlock();
        std::size_t done = 0;
        int error = 0;
        while (done < batch.size()) {
            const long n = write_some(out.fd, out.way, batch.data() + done, batch.size() - done);
            if (n < 0 && n != -EINTR) {
                error = int(-n);
                break;
            }
            done += n > 0 ? std::size_t(n) : 0;
        }
        held.lock();
        out.in_flight = 0;
        if (done > 0)
            out.cut = batch[done - 1] != '\n';
        if (error != 0) {
            out.failure = error;
            out.pending.clear();
            out.wake.notify_all();
            return;
        }
        out.wake.notify_all();
        out.wake.wait_for(held, batch_gap, [&] { return out.closing; });
    }
}

// Writes pending bytes until the stream takes no more; the lock is held.
void write_without_waiting(ConsoleOut& out)
{
    std::size_t done = 0;
    while (done < out.pending.size() && out.failure == 0) {
        const long n = write_some(out.fd, out.way, out.pending.data() + done, out.pending.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n == 0)
            break;
        else if (n != -EINTR)
            out.failure = int(-n);
    }
    if (done > 0) {
        // When 8 bytes of "1 2 3\n4 5 6\n" are taken, the last one is the space after 4: cut
        // becomes true and "5 6\n" stays at the front for the next call.
        out.cut = out.pending[done - 1] != '\n';
        out.pending.erase(0, done);
    }
    if (out.failure != 0)
        out.pending.clear();
}

}

ConsoleOut::~ConsoleOut()
{
    if (writer.joinable()) {
        {
            // Set under the lock, or the writer could test closing just before the change and then
            // sleep through the wake-up.
            std::lock_guard<std::mutex> held(lock);
            closing = true;
        }
        wake.notify_all();
        writer.join();
    }
    if (own_fd >= 0)
        close_descriptor(own_fd);
}

void open_console_out(ConsoleOut& out, int fd, std::size_t capacity, OutWay way)
{
    out.fd = out.own_fd >= 0 ? out.own_fd : fd;
    out.way = way;
    out.capacity = capacity;
    // Started last, as the thread reads fd and way without the lock. It keeps a reference to out,
    // which must outlive it.
    if (way == OutWay::writer_thread)
        out.writer = std::thread([&out] { write_on_thread(out); });
}

void open_console_out(ConsoleOut& out, int fd, std::size_t capacity)
{
    const OutWay way = best_way(fd, out.own_fd);
    open_console_out(out, fd, capacity, way);
}

void open_console_out(ConsoleOut& out, std::ostream& stream, std::size_t capacity)
{
    out.way = OutWay::stream;
    out.stream = &stream;
    out.capacity = capacity;
}

bool add_lines(ConsoleOut& out, std::string_view lines, long long count)
{
    std::lock_guard<std::mutex> held(out.lock);
    if (out.failure != 0 || (out.way == OutWay::stream && !out.stream))
        return false;
    if (out.pending.size() + out.in_flight + lines.size() > out.capacity) {
        out.dropped += count;
        return false;
    }
    const bool was_empty = out.pending.empty();
    out.pending.append(lines);
    if (out.way == OutWay::stream) {
        // A stream takes everything at once: written here, in order.
        out.stream->write(out.pending.data(), std::streamsize(out.pending.size()));
        out.stream->flush();
        // The stream gives no errno, so EPIPE stands for whatever went wrong.
        out.failure = out.stream->good() ? 0 : EPIPE;
        out.pending.clear();
    }
    // A writer that is busy or in its gap needs no wake-up: it tests pending again before it
    // sleeps.
    if (out.way == OutWay::writer_thread && was_empty && out.idle)
        out.wake.notify_all();
    return true;
}

bool add_line(ConsoleOut& out, std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line += '\n';
    return add_lines(out, line);
}

OutNews write_pending(ConsoleOut& out)
{
    std::lock_guard<std::mutex> held(out.lock);
    switch (out.way) {
    case OutWay::stream:
        break;
    case OutWay::writer_thread:
        break;
    default:
        write_without_waiting(out);
        break;
    }
    OutNews news;
    if (out.failure != 0 && !out.failure_reported) {
        out.failure_reported = true;
        news.failed = out.failure;
    }
    if (out.failure == 0 && out.dropped > 0 && out.pending.empty() && out.in_flight == 0) {
        news.caught_up = out.dropped;
        out.dropped = 0;
    }
    return news;
}

bool line_cut(ConsoleOut& out)
{
    std::lock_guard<std::mutex> held(out.lock);
    return out.cut && !out.pending.empty() && out.failure == 0;
}

bool stop_writer(ConsoleOut& out, int wait_ms)
{
    if (!out.writer.joinable())
        return true;
    std::unique_lock<std::mutex> held(out.lock);
    out.closing = true;
    out.wake.notify_all();
    const bool done = out.wake.wait_for(held, std::chrono::milliseconds(wait_ms), [&] {
        return out.failure != 0 || (out.pending.empty() && out.in_flight == 0);
    });
    // The writer needs the lock to finish, so joining while holding it could hang.
    held.unlock();
    if (!done) {
        out.writer.detach();
        return false;
    }
    out.writer.join();
    return true;
}
