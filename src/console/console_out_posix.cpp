#include "console/console_out.h"

#include "console/console_out_native.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void close_range_of(unsigned first, unsigned last)
{
    // Linux closes a range in one call; elsewhere, one at a time.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, last, 0) == 0)
        return;
#endif
    const long open_max = ::sysconf(_SC_OPEN_MAX);
    const unsigned limit = open_max > 0 ? unsigned(open_max) : 1024;
    for (unsigned other = first; other <= last && other < limit; ++other)
        ::close(int(other));
}

}

OutWay best_way(int fd, int& own_fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return OutWay::writer_thread;
    if (S_ISSOCK(st.st_mode))
        return OutWay::socket;
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        return OutWay::writer_thread;
    // O_NONBLOCK on the inherited descriptor would also make the shell's
    // reads and writes non-blocking; a descriptor of our own leaves them be.
    // Without /proc, or for another user's terminal, this fails.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int opened = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return OutWay::writer_thread;
    // Still the same stream: a /proc that is not this system's own could
    // hand over another file.
    struct stat again {};
    if (::fstat(opened, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino
        || again.st_rdev != st.st_rdev) {
        ::close(opened);
        return OutWay::writer_thread;
    }
    own_fd = opened;
    return OutWay::nonblocking;
}

long write_some(int fd, OutWay way, const char* data, std::size_t size)
{
    // SIGPIPE is ignored by the program: a closed socket says EPIPE.
    const ssize_t n = way == OutWay::socket ? ::send(fd, data, size, MSG_DONTWAIT) : ::write(fd, data, size);
    if (n >= 0)
        return long(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return -long(errno);
    // The writer thread may wait, but a standard output inherited with
    // O_NONBLOCK says EAGAIN at once: waiting here keeps it from spinning.
    if (way == OutWay::writer_thread) {
        struct pollfd writable {fd, POLLOUT, 0};
        ::poll(&writable, 1, 100);
    }
    return 0;
}

void close_descriptor(int fd)
{
    ::close(fd);
}

bool same_stream(int a, int b)
{
    struct stat sa {};
    struct stat sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino
        && sa.st_rdev == sb.st_rdev;
}

void leave_to_a_child(ConsoleOut& out, bool after_cut_line)
{
    std::string rest;
    int fd = -1;
    {
        std::lock_guard<std::mutex> held(out.lock);
        if (out.way == OutWay::stream || out.failure != 0 || out.pending.empty())
            return;
        if (after_cut_line || out.cut)
            rest = "\n";
        rest += out.pending;
        out.pending.clear();
        fd = out.fd;
    }
    // Everything the child needs is made before fork: after it, only calls
    // that are safe in a copy of a threaded process.
    const pid_t child = ::fork();
    if (child != 0)
        return;
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        ::signal(number, SIG_DFL);
    // Nothing else of the program is held on to: the logs' lock, the port.
    if (fd > 3)
        close_range_of(3, unsigned(fd) - 1);
    close_range_of(fd >= 3 ? unsigned(fd) + 1 : 3, ~0U);
    std::size_t done = 0;
    while (done < rest.size()) {
        const ssize_t n = ::write(fd, rest.data() + done, rest.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    ::_exit(0);
}
