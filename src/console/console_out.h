#pragma once

// One console stream written from any thread without ever waiting for it.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

// How a console stream is written without ever holding up the caller.
enum class OutWay {
    stream,         // a std::ostream that takes everything at once (the tests')
    nonblocking,    // a descriptor of our own with O_NONBLOCK: a pipe, FIFO or terminal
    socket,         // the socket itself, sent to without waiting
    writer_thread,  // a thread of its own that may wait: a file, or where nothing else works
};

// One of the console's two streams (the echo on standard output, the
// messages on standard error). Whole lines are added, from any thread, to a
// bounded buffer and written when the stream takes them; past the bound,
// lines are dropped and counted. One writer at a time ever writes to the
// stream: the caller of write_pending, or the writer thread.
struct ConsoleOut {
    std::mutex lock;
    OutWay way = OutWay::stream;
    int fd = -1;                     // what is written to, but for a stream
    int own_fd = -1;                 // a descriptor opened for it, closed with it
    std::ostream* stream = nullptr;  // what is written to, for a stream
    std::size_t capacity = 1024 * 1024;
    std::string pending;             // added and not yet written
    long long dropped = 0;           // lines dropped since it last took everything
    int failure = 0;                 // why writing ended for good (an errno), or 0
    bool failure_reported = false;
    bool cut = false;                // the last byte written did not end a line
    // The writer thread's.
    std::thread writer;
    std::condition_variable wake;
    std::size_t in_flight = 0;       // bytes taken from pending and being written
    bool idle = false;               // waiting for lines: an added line wakes it
    bool closing = false;

    ConsoleOut() = default;
    ConsoleOut(const ConsoleOut&) = delete;
    ConsoleOut& operator=(const ConsoleOut&) = delete;
    ~ConsoleOut();
};

// The way that never blocks for descriptor fd: a descriptor of our own with
// O_NONBLOCK for a pipe, FIFO or terminal (so the shell's description stays
// as it was), send without waiting for a socket, a writer thread for a file
// or where no such descriptor can be had. The descriptor opened, if any, is
// put in own_fd.
OutWay best_way(int fd, int& own_fd);

// Sets out up to write to fd the way given, or the best way there is.
void open_console_out(ConsoleOut& out, int fd, std::size_t capacity, OutWay way);
void open_console_out(ConsoleOut& out, int fd, std::size_t capacity);
// Sets out up to write to a stream that takes everything at once.
void open_console_out(ConsoleOut& out, std::ostream& stream, std::size_t capacity);

// Adds `lines` (whole lines, `count` of them) if they fit; otherwise drops
// and counts them and returns false. Nothing is added once writing failed.
bool add_lines(ConsoleOut& out, std::string_view lines, long long count = 1);

// Adds `text` and a line end: one message, from any thread.
bool add_line(ConsoleOut& out, std::string_view text);

// What writing came to.
struct OutNews {
    int failed = 0;           // writing failed for good just now: why
    long long caught_up = 0;  // it took everything again after this many lines were dropped
};

// Writes what the stream takes now and returns at once (a writer thread
// writes on its own). Each failure and each catching up is told once.
OutNews write_pending(ConsoleOut& out);

// The stream's last line is cut and its rest still waits: a line on another
// stream to the same console must wait for it.
bool line_cut(ConsoleOut& out);

// Ends the writer thread once it has written everything, waiting at most
// wait_ms. False if it is still held up: it is then left to end with the
// process, and out must outlive it (end the process without destroying out).
bool stop_writer(ConsoleOut& out, int wait_ms);

// Hands what is still unwritten to a process of its own that waits for the
// stream to take it, so the program ends at once and the console still gets
// its last lines (a console paused with Ctrl+S, a pipe that is read later).
// After a cut line on the same console, a line end goes first, so the rest
// starts on a line of its own.
void leave_to_a_child(ConsoleOut& out, bool after_cut_line);

// Both descriptors write to the same file, pipe or terminal.
bool same_stream(int a, int b);
