#include "control/stop_requests/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum : int { running, quitting, ending };

// A request a byte: the event loop takes the first, the end the next.
int signal_pipe[2] = {-1, -1};
// Written by the main thread and read by a handler that may run on any
// thread: lock-free atomics are safe in both.
std::atomic<int> phase{running};
std::atomic<int> requests{0};

// Requests before the end took over past which the program ends at once,
// without a word: the event loop has not answered two.
constexpr int unanswered_requests = 3;

void on_signal(int number)
{
    // Only async-signal-safe work here; the event loop, or the end, does the rest.
    const int count = requests.fetch_add(1) + 1;
    if (count >= unanswered_requests && phase.load() == quitting)
        ::_exit(128 + number);
    int expected = running;
    phase.compare_exchange_strong(expected, quitting);
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] ssize_t n = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

// Takes one request: its number, or 0 if none is noted.
int take_one(int wait_ms)
{
    if (signal_pipe[0] < 0)
        return 0;
    pollfd p{signal_pipe[0], POLLIN, 0};
    char byte = 0;
    if (::poll(&p, 1, wait_ms) != 1 || !(p.revents & POLLIN) || ::read(signal_pipe[0], &byte, 1) != 1)
        return 0;
    return byte;
}

}

std::optional<std::string> catch_stop_requests()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0)
        return std::string("cannot set up the handling of Ctrl+C: ") + std::strerror(errno)
            + " (Ctrl+C and SIGTERM end the program at once, maybe between a sample's three records)";
    // Not handed to a program started from here (SOCK_CLOEXEC is Linux's own).
    for (int fd : signal_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigaction(number, &action, nullptr) != 0)
            return std::string("cannot set up the handling of ") + strsignal(number) + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

std::intptr_t stop_request_handle()
{
    return signal_pipe[0];
}

int take_stop_requests()
{
    return take_one(0);
}

void note_signals_while_ending()
{
    phase = ending;
}

int signal_came(int wait_ms)
{
    return take_one(wait_ms);
}
