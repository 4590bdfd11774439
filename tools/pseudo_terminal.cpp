#include "pseudo_terminal.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal open_pseudo_terminal()
{
    PseudoTerminal device;
    device.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (device.master < 0)
        return device;
    const char* path = nullptr;
    if (grantpt(device.master) != 0 || unlockpt(device.master) != 0 || !(path = ptsname(device.master))) {
        close_pseudo_terminal(device);
        return device;
    }
    // Not inherited by a program started from here, so closing it is the
    // device going away.
    fcntl(device.master, F_SETFD, FD_CLOEXEC);
    device.path = path;
    int slave = open(path, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        close_pseudo_terminal(device);
        return device;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    close(slave);
    return device;
}

void write_bytes(const PseudoTerminal& device, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(device.master, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            throw std::runtime_error("cannot write to the pseudo-terminal");
        done += static_cast<std::size_t>(n);
    }
}

void close_pseudo_terminal(PseudoTerminal& device)
{
    if (device.master >= 0) {
        // Its name stays taken while this process lives: a pseudo-terminal
        // made meanwhile, here or in another process, gets the lowest free
        // number, and a reader still trying this name (a program waiting for
        // its device) would open that one instead of finding it gone. The
        // device side held open keeps the number; the name itself goes with
        // the master.
        if (!device.path.empty())
            open(device.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        close(device.master);
    }
    device.master = -1;
}

bool reader_present(const PseudoTerminal& device)
{
    pollfd p{device.master, POLLOUT, 0};
    poll(&p, 1, 0);
    return (p.revents & POLLHUP) == 0;
}

bool wait_for_reader_to_leave(const PseudoTerminal& device, const volatile std::sig_atomic_t& stop)
{
    using clock = std::chrono::steady_clock;
    clock::time_point gone_since{};
    bool gone = false;
    while (!stop) {
        if (reader_present(device)) {
            gone = false;
        } else if (!gone) {
            gone = true;
            gone_since = clock::now();
        } else if (clock::now() - gone_since > std::chrono::seconds(1)) {
            return true;
        }
        usleep(50000);
    }
    return false;
}

double now_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

Sent send_to_reader(int master, std::string& unsent, std::size_t keep_at_most, const volatile std::sig_atomic_t& stop)
{
    double hung_since = -1;
    while (!unsent.empty()) {
        if (stop)
            return Sent::stopped;
        pollfd p{master, POLLOUT, 0};
        const bool wait = unsent.size() > keep_at_most;
        poll(&p, 1, wait ? 100 : 0);
        if (p.revents & POLLHUP) {
            if (hung_since < 0)
                hung_since = now_seconds();
            else if (now_seconds() - hung_since > 1.0)
                return Sent::reader_gone;
            usleep(10000);
            continue;
        }
        hung_since = -1;
        if (!(p.revents & POLLOUT)) {
            if (wait)
                continue;
            return Sent::ok;
        }
        const ssize_t n = write(master, unsent.data(), unsent.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return Sent::reader_gone;
        }
        unsent.erase(0, std::size_t(n));
    }
    return Sent::ok;
}
