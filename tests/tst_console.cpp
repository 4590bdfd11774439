// The echo against a real pipe: never blocks, drops whole lines past its
// bound, and says so.
#include "control/console.h"

#include <QtTest>

#include <csignal>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads everything the pipe holds now.
std::string drain(int fd)
{
    std::string got;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        got.append(buffer, std::size_t(n));
    return got;
}

}

class TestConsole : public QObject {
    Q_OBJECT
    int pipe_fds[2] = {-1, -1};
    std::ostringstream messages;
    Console console;

private slots:
    void init();
    void cleanup();
    void a_console_that_takes_everything_gets_every_line();
    void a_stalled_console_loses_echo_lines_only_and_is_told();
    void a_closed_console_is_said_once();
    void another_failure_says_its_own_reason();
};

void TestConsole::init()
{
    std::signal(SIGPIPE, SIG_IGN);
    QVERIFY(::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0);
    messages.str("");
    console = Console{};
    console.echo_fd = pipe_fds[1];
    console.messages = &messages;
}

void TestConsole::cleanup()
{
    for (int& fd : pipe_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TestConsole::a_console_that_takes_everything_gets_every_line()
{
    echo_sample(console, Sample{0.5, -0.25, 1});
    echo_sample(console, Sample{1e-05, 0, -0.0});
    flush_echo(console);
    QCOMPARE(drain(pipe_fds[0]), std::string("0.5 -0.25 1.0\n1e-05 0.0 -0.0\n"));
    QCOMPARE(messages.str(), std::string());
}

void TestConsole::a_stalled_console_loses_echo_lines_only_and_is_told()
{
    // Far more than the pipe and the buffer hold; each flush returns at once.
    const std::string line = "0.5 -0.25 1.0\n";
    const long long sent = 2 * (echo_buffer_capacity + 65536) / line.size();
    for (long long k = 0; k < sent; ++k) {
        echo_sample(console, Sample{0.5, -0.25, 1});
        if (k % 1000 == 0)
            flush_echo(console);
    }
    flush_echo(console);
    QVERIFY(console.not_echoed > 0);
    QCOMPARE(messages.str(), std::string());

    // The console catches up: whole lines only, then the count is said once.
    std::string got;
    for (int round = 0; round < 1000 && !console.unechoed.empty(); ++round) {
        got += drain(pipe_fds[0]);
        flush_echo(console);
    }
    got += drain(pipe_fds[0]);
    QVERIFY(console.unechoed.empty());
    QCOMPARE(got.size() % line.size(), std::size_t(0));
    const long long echoed = (long long)(got.size() / line.size());
    QCOMPARE(std::string(got, got.size() - line.size()), line);
    QCOMPARE(messages.str(), "the console falls behind: " + std::to_string(sent - echoed)
                                 + " samples were not echoed (the logs and the plots have them)\n");
    echo_sample(console, Sample{1, 2, 3});
    flush_echo(console);
    QCOMPARE(drain(pipe_fds[0]), std::string("1.0 2.0 3.0\n"));
    QVERIFY(messages.str().find('\n') == messages.str().size() - 1);
}

void TestConsole::a_closed_console_is_said_once()
{
    ::close(pipe_fds[0]);
    pipe_fds[0] = -1;
    for (int k = 0; k < 3; ++k) {
        echo_sample(console, Sample{1, 2, 3});
        flush_echo(console);
    }
    QVERIFY(console.echo_lost);
    QCOMPARE(messages.str(), std::string("standard output is closed: samples are no longer echoed"
                                         " (measuring, the logs and the plots go on)\n"));
}

// A full disk behind a redirected echo used to be said as a closed console.
void TestConsole::another_failure_says_its_own_reason()
{
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        QSKIP("no /dev/full here");
    console.echo_fd = full;
    echo_sample(console, Sample{1, 2, 3});
    flush_echo(console);
    echo_sample(console, Sample{1, 2, 3});
    flush_echo(console);
    ::close(full);
    QVERIFY(console.echo_lost);
    QCOMPARE(messages.str(), std::string("cannot write to standard output: No space left on device: samples are no"
                                         " longer echoed (measuring, the logs and the plots go on)\n"));
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
