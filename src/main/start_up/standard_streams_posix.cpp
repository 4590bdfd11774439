#include "main/start_up/standard_streams.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The lowest free number is taken, and the streams below are open, so the
// null device lands on `fd` itself.
bool claim(int fd, int mode)
{
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int opened = ::open("/dev/null", mode);
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
    return true;
}

}

ClosedStreams claim_standard_streams()
{
    ClosedStreams closed;
    claim(STDIN_FILENO, O_RDONLY);
    closed.output = claim(STDOUT_FILENO, O_WRONLY);
    claim(STDERR_FILENO, O_WRONLY);
    return closed;
}

bool input_is_terminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

void keep_going_when_writes_fail()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
