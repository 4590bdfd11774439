/*
 * Signals become bytes on a socket pair, so the event loop can watch a descriptor. The handler
 * writes each signal's number to one end, and take_stop_requests and signal_came read the other.
 * The handler and the main code share phase: the first signal moves it from running to quitting,
 * and once it is ending signals are only queued.
 */
#include "main/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum : int { running, quitting, ending };

int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t phase = running;

void on_signal(int number)
{
    // Only async-signal-safe work here; the event loop, or the end, does the rest.
    if (phase == quitting)
        ::_exit(128 + number);
    if (phase == running)
        phase = quitting;
    // The write may change errno under the code the signal interrupted.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] ssize_t n = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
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
    char bytes[16];
    int last = 0;
    pollfd p{signal_pipe[0], POLLIN, 0};
    // The poll with no wait keeps the read from blocking once the pair is drained.
    while (signal_pipe[0] >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(signal_pipe[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        // Bytes arrive in order, so 2 then 15 gives 15.
        last = bytes[n - 1];
    }
    return last;
}

void note_signals_while_ending()
{
    if (signal_pipe[0] < 0)
        return;
    // Drained first, so signal_came does not report the request that began the ending.
    take_stop_requests();
    phase = ending;
}

int signal_came(int wait_ms)
{
    if (signal_pipe[0] < 0)
        return 0;
    pollfd p{signal_pipe[0], POLLIN, 0};
    if (::poll(&p, 1, wait_ms) != 1)
        return 0;
    return take_stop_requests();
}
