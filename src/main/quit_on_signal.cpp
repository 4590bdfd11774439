/*
 * Turns SIGINT, SIGTERM and SIGHUP into a normal end of the Qt event loop. The handler writes one
 * byte into a socket pair, and a notifier on the other end calls quit from the loop.
 */
#include "main/quit_on_signal.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

// A second signal does not wait for the loop: a repeated Ctrl+C (SIGINT, 2) exits with status 130.
void on_signal(int number)
{
    // Only async-signal-safe work here; the event loop does the rest.
    if (signalled)
        ::_exit(128 + number);
    signalled = 1;
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

}

std::optional<std::string> quit_on_signal()
{
    // The pair must exist before a handler is installed, since the handler writes to it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0)
        return std::string("cannot set up the handling of Ctrl+C: ") + std::strerror(errno)
            + " (Ctrl+C and SIGTERM end the program at once, maybe between a sample's three records)";
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QApplication::quit(); });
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
