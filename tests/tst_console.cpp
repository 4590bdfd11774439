// The console against real pipes, a socket and a file: the echo and the
// messages never block, drop whole lines past their bound, and say so.
#include "console/console.h"
#include "console/echo_line.h"

#include <QtTest>

#include <algorithm>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bytes added to `out` and not yet written.
std::size_t bytes_unwritten(ConsoleOut& out)
{
    std::lock_guard<std::mutex> held(out.lock);
    return out.pending.size() + out.in_flight;
}

// Reads everything the descriptor holds now.
std::string drain(int fd)
{
    std::string got;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLIN))
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, std::size_t(n));
    }
    return got;
}

const std::string sample_line = "0.5 -0.25 1.0\n";

// A pair of descriptors: what the program writes to, and what the test reads.
struct Channel {
    int write_end = -1;
    int read_end = -1;
};

void close_channel(Channel& channel)
{
    for (int* fd : {&channel.write_end, &channel.read_end}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

Channel make_channel(const QString& kind)
{
    int fds[2] = {-1, -1};
    if (kind == "socket")
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    else
        ::pipe2(fds, O_CLOEXEC);
    return Channel{fds[1], fds[0]};
}

// Waits until `out` has written everything or the deadline passes,
// reading the other end meanwhile.
std::string read_until_written(Console& console, ConsoleOut& out, int read_end)
{
    std::string got;
    QDeadlineTimer deadline(20000);
    do {
        got += drain(read_end);
        flush_console(console);
        QTest::qWait(1);
    } while (bytes_unwritten(out) > 0 && !deadline.hasExpired());
    return got + drain(read_end);
}

// Echoes until the console cuts a line: writes of more than a pipe's atomic
// size may be taken in part.
void echo_until_cut(Console& console)
{
    for (int round = 0; round < 1000 && !line_cut(console.echo); ++round) {
        for (int k = 0; k < 1000; ++k)
            echo_sample(console, Sample{0.5, -0.25, 1});
        flush_console(console);
    }
}

long long lines_in(const std::string& text)
{
    return (long long)std::count(text.begin(), text.end(), '\n');
}

}

class TestConsole : public QObject {
    Q_OBJECT

private slots:
    void init();
    void the_way_fits_what_the_stream_is_data();
    void the_way_fits_what_the_stream_is();
    void a_console_that_takes_everything_gets_every_line();
    void a_stalled_console_loses_echo_lines_only_and_is_told_data();
    void a_stalled_console_loses_echo_lines_only_and_is_told();
    void a_stalled_console_keeps_messages_and_counts_what_did_not_fit();
    void a_closed_console_is_said_once();
    void another_failure_says_its_own_reason();
    void a_message_waits_for_a_cut_echo_line_on_the_same_console();
    void what_the_console_never_took_is_left_to_a_child();
};

void TestConsole::init()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void TestConsole::the_way_fits_what_the_stream_is_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("way");
    QTest::newRow("pipe") << "pipe" << int(OutWay::nonblocking);
    QTest::newRow("socket") << "socket" << int(OutWay::socket);
    QTest::newRow("file") << "file" << int(OutWay::writer_thread);
    QTest::newRow("/dev/null") << "/dev/null" << int(OutWay::nonblocking);
}

void TestConsole::the_way_fits_what_the_stream_is()
{
    QFETCH(QString, kind);
    QFETCH(int, way);
    QTemporaryDir dir;
    Channel channel;
    if (kind == "file")
        channel.write_end = ::open(qPrintable(dir.filePath("echo.txt")), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    else if (kind == "/dev/null")
        channel.write_end = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    else
        channel = make_channel(kind);
    QVERIFY(channel.write_end >= 0);
    int own_fd = -1;
    QCOMPARE(int(best_way(channel.write_end, own_fd)), way);
    // The shell's description of the stream keeps its flags.
    QCOMPARE(::fcntl(channel.write_end, F_GETFL) & O_NONBLOCK, 0);
    QCOMPARE(own_fd >= 0, way == int(OutWay::nonblocking));
    if (own_fd >= 0) {
        QVERIFY(::fcntl(own_fd, F_GETFL) & O_NONBLOCK);
        ::close(own_fd);
    }
    close_channel(channel);
}

void TestConsole::a_console_that_takes_everything_gets_every_line()
{
    Channel channel = make_channel("pipe");
    Console console;
    open_console_out(console.echo, channel.write_end, echo_buffer_capacity);
    std::ostringstream said;
    open_console_out(console.messages, said, message_buffer_capacity);
    echo_sample(console, Sample{0.5, -0.25, 1});
    echo_sample(console, Sample{1e-05, 0, -0.0});
    flush_console(console);
    QCOMPARE(drain(channel.read_end), std::string("0.5 -0.25 1.0\n1e-05 0.0 -0.0\n"));
    QCOMPARE(said.str(), std::string());
    close_channel(channel);
}

void TestConsole::a_stalled_console_loses_echo_lines_only_and_is_told_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("way");
    QTest::newRow("pipe") << "pipe" << int(OutWay::nonblocking);
    // Used to block the tick for as long as nobody read: a socket pair as
    // standard output could not be reopened non-blocking.
    QTest::newRow("socket") << "socket" << int(OutWay::socket);
    // Another user's terminal, or no /proc: a thread writes, blocking.
    QTest::newRow("blocking pipe, writer thread") << "pipe" << int(OutWay::writer_thread);
    // Standard output inherited with O_NONBLOCK set by another program: the
    // thread's writes say EAGAIN, which is waiting, not a failure.
    QTest::newRow("non-blocking pipe, writer thread") << "pipe, O_NONBLOCK" << int(OutWay::writer_thread);
}

void TestConsole::a_stalled_console_loses_echo_lines_only_and_is_told()
{
    QFETCH(QString, kind);
    QFETCH(int, way);
    Channel channel = make_channel(kind == "pipe, O_NONBLOCK" ? "pipe" : kind);
    if (kind == "pipe, O_NONBLOCK")
        ::fcntl(channel.write_end, F_SETFL, ::fcntl(channel.write_end, F_GETFL) | O_NONBLOCK);
    Console console;
    int own_fd = -1;
    if (OutWay(way) != OutWay::writer_thread) {
        QCOMPARE(int(best_way(channel.write_end, own_fd)), way);
        console.echo.own_fd = own_fd;
    }
    open_console_out(console.echo, channel.write_end, echo_buffer_capacity, OutWay(way));
    std::ostringstream said;
    open_console_out(console.messages, said, message_buffer_capacity);

    // Far more than the channel and the buffer hold; nothing waits.
    const long long sent = 2 * (echo_buffer_capacity + 1024 * 1024) / sample_line.size();
    QElapsedTimer clock;
    clock.start();
    for (long long k = 0; k < sent; ++k) {
        echo_sample(console, Sample{0.5, -0.25, 1});
        if (k % 1000 == 0)
            flush_console(console);
    }
    flush_console(console);
    QVERIFY2(clock.elapsed() < 20000, "the echo waited for the console");
    QCOMPARE(said.str(), std::string());

    // The console catches up: whole lines only, then the count is said once.
    const std::string got = read_until_written(console, console.echo, channel.read_end);
    QCOMPARE(bytes_unwritten(console.echo), std::size_t(0));
    flush_console(console);
    QCOMPARE(got.size() % sample_line.size(), std::size_t(0));
    const long long echoed = (long long)(got.size() / sample_line.size());
    QVERIFY(echoed < sent);
    QCOMPARE(std::string(got, got.size() - sample_line.size()), sample_line);
    QCOMPARE(said.str(), "the console falls behind: " + std::to_string(sent - echoed)
                             + " samples were not echoed (the logs and the plots have them)\n");
    echo_sample(console, Sample{1, 2, 3});
    QCOMPARE(read_until_written(console, console.echo, channel.read_end), std::string("1.0 2.0 3.0\n"));
    QVERIFY(said.str().find('\n') == said.str().size() - 1);
    close_channel(channel);
}

// A message used to go through a blocking std::cerr: a paused console held
// the tick, the logs and SIGTERM until it was resumed.
void TestConsole::a_stalled_console_keeps_messages_and_counts_what_did_not_fit()
{
    Channel channel = make_channel("pipe");
    Console console;
    std::ostringstream echo;
    open_console_out(console.echo, echo, echo_buffer_capacity);
    open_console_out(console.messages, channel.write_end, message_buffer_capacity);
    QCOMPARE(console.messages.way, OutWay::nonblocking);

    const std::string text(99, 'm');  // 100 bytes a message with its line end
    const int sent = int(4 * (message_buffer_capacity + 65536) / 100);
    for (int k = 0; k < sent; ++k) {
        say(console, text);
        flush_console(console);
    }
    const std::string got = read_until_written(console, console.messages, channel.read_end);
    const std::string count_line = "the console falls behind: ";
    const std::size_t count_at = got.rfind(count_line);
    QVERIFY(count_at != std::string::npos);
    QCOMPARE(count_at % 100, std::size_t(0));
    const int shown = int(count_at / 100);
    QVERIFY(shown < sent);
    QCOMPARE(got.substr(count_at), count_line + std::to_string(sent - shown) + " messages were not shown\n");
    close_channel(channel);
}

void TestConsole::a_closed_console_is_said_once()
{
    Channel channel = make_channel("pipe");
    ::close(channel.read_end);
    channel.read_end = -1;
    Console console;
    open_console_out(console.echo, channel.write_end, echo_buffer_capacity);
    std::ostringstream said;
    open_console_out(console.messages, said, message_buffer_capacity);
    for (int k = 0; k < 3; ++k) {
        echo_sample(console, Sample{1, 2, 3});
        flush_console(console);
    }
    QVERIFY(console.echo_lost);
    QCOMPARE(said.str(), std::string("standard output is closed: samples are no longer echoed"
                                     " (measuring, the logs and the plots go on)\n"));
    close_channel(channel);
}

// A full disk behind a redirected echo used to be said as a closed console.
void TestConsole::another_failure_says_its_own_reason()
{
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        QSKIP("no /dev/full here");
    Console console;
    open_console_out(console.echo, full, echo_buffer_capacity);
    std::ostringstream said;
    open_console_out(console.messages, said, message_buffer_capacity);
    for (int k = 0; k < 2; ++k) {
        echo_sample(console, Sample{1, 2, 3});
        flush_console(console);
    }
    QVERIFY(end_console(console));
    ::close(full);
    QVERIFY(console.echo_lost);
    QCOMPARE(said.str(), std::string("cannot write to standard output: No space left on device: samples are no"
                                     " longer echoed (measuring, the logs and the plots go on)\n"));
}

// Ctrl+C with a paused terminal used to say its count glued to a cut echo
// line: "0.947748the console falls behind: ...".
void TestConsole::a_message_waits_for_a_cut_echo_line_on_the_same_console()
{
    Channel channel = make_channel("pipe");
    Console console;
    open_console_out(console.echo, channel.write_end, echo_buffer_capacity);
    open_console_out(console.messages, channel.write_end, message_buffer_capacity);
    console.shared = true;
    echo_until_cut(console);
    QVERIFY(line_cut(console.echo));
    say(console, "device line 9 is not a reading: sensor not found");
    flush_console(console);
    const std::string got = read_until_written(console, console.messages, channel.read_end);
    const std::string message = "device line 9 is not a reading: sensor not found\n";
    const std::size_t at = got.find(message);
    QVERIFY(at != std::string::npos);
    QVERIFY(at > 0 && got[at - 1] == '\n');
    QCOMPARE(at % sample_line.size(), std::size_t(0));
    close_channel(channel);
}

// A console paused with Ctrl+S at the end: the count used to be lost; the
// program must end at once all the same.
void TestConsole::what_the_console_never_took_is_left_to_a_child()
{
    Channel channel = make_channel("pipe");
    Console console;
    open_console_out(console.echo, channel.write_end, echo_buffer_capacity);
    open_console_out(console.messages, channel.write_end, message_buffer_capacity);
    console.shared = true;
    echo_until_cut(console);
    QVERIFY(line_cut(console.echo));
    const long long unechoed = lines_in(console.echo.pending) + console.echo.dropped;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(end_console(console));
    QVERIFY(clock.elapsed() < 5000);
    ::close(channel.write_end);
    channel.write_end = -1;
    // The child writes once the pipe is read; the count is on a line of its own.
    std::string got;
    QDeadlineTimer deadline(20000);
    while (got.find("have them)\n") == std::string::npos && !deadline.hasExpired()) {
        got += drain(channel.read_end);
        QTest::qWait(5);
    }
    const std::size_t at = got.rfind("the console falls behind: ");
    QVERIFY(at != std::string::npos);
    QVERIFY(got[at - 1] == '\n');
    QCOMPARE(got.substr(at), "the console falls behind: " + std::to_string(unechoed)
                                 + " samples were not echoed (the logs and the plots have them)\n");
    close_channel(channel);
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
