/*
 * Echoes samples to standard output through a bounded buffer and says on messages what was lost.
 * With echo_fd set, echo_sample only appends to unechoed, and flush_echo later writes what the
 * descriptor takes and keeps the rest; with a negative echo_fd each line goes straight to the echo
 * stream. Lines refused by a full buffer are counted in not_echoed, which is reported once the
 * buffer empties or when end_echo is called.
 */
#include "control/console.h"

#include "control/echo_line.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void say_echo_failed(Console& console, int error)
{
    // Never reset here: echo_sample and flush_echo test it and do nothing from then on, so the
    // failure is said once.
    console.echo_lost = true;
    console.unechoed.clear();
    if (error == EPIPE)
        *console.messages << "standard output is closed";
    else
        *console.messages << "cannot write to standard output: " << std::strerror(error);
    *console.messages << ": samples are no longer echoed (measuring, the logs and the plots go on)" << std::endl;
}

void say_not_echoed(Console& console)
{
    if (console.not_echoed == 0)
        return;
    *console.messages << "the console falls behind: " << console.not_echoed
                      << " samples were not echoed (the logs and the plots have them)" << std::endl;
    console.not_echoed = 0;
}

long long count_lines(const std::string& text)
{
    long long lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

void write_to_stream(Console& console, const std::string& echo)
{
    console.echo->write(echo.data(), static_cast<std::streamsize>(echo.size()));
    console.echo->flush();
    if (!console.echo->good())
        say_echo_failed(console, EPIPE);
}

}

int nonblocking_standard_output()
{
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) != 0)
        return STDOUT_FILENO;
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISSOCK(st.st_mode))
        return STDOUT_FILENO;
    // A descriptor of our own for the same pipe or terminal: O_NONBLOCK on
    // the inherited one would also make the shell's reads non-blocking.
    const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 ? fd : STDOUT_FILENO;
}

void echo_sample(Console& console, const Sample& sample)
{
    if (console.echo_lost)
        return;
    if (console.echo_fd < 0) {
        write_to_stream(console, echo_line(sample));
        return;
    }
    // Tested before the line is added, so the buffer can pass the capacity, but by less than one
    // line.
    if (console.unechoed.size() >= echo_buffer_capacity) {
        ++console.not_echoed;
        return;
    }
    append_echo_line(console.unechoed, sample);
}

void flush_echo(Console& console)
{
    if (console.echo_fd < 0 || console.echo_lost)
        return;
    std::size_t done = 0;
    while (done < console.unechoed.size()) {
        const ssize_t n = ::write(console.echo_fd, console.unechoed.data() + done, console.unechoed.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            say_echo_failed(console, errno);
            return;
        }
        // EAGAIN, or nothing written: trying again now would spin, so the rest waits for the next
        // call.
        break;
    }
    console.unechoed.erase(0, done);
    if (console.unechoed.empty())
        say_not_echoed(console);
}

void end_echo(Console& console)
{
    flush_echo(console);
    // Lines the last flush left behind count as dropped too: 3 refused earlier and 2 line ends
    // still in the buffer are reported as 5.
    console.not_echoed += count_lines(console.unechoed);
    say_not_echoed(console);
}
