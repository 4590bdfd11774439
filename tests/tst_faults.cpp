// Faults against the real program in a real window under Xvfb: a device that
// goes away and comes back, line noise, a flood, logs that cannot be written,
// ports that will not open. One scenario per test.
#include "desktop_session.h"

#include <QFile>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the program on `port` and waits for its window.
bool bring_up(Program& app, const QTemporaryDir& dir, const QString& port, const PseudoTerminal& device)
{
    start_program(app, dir.path(), port.toLocal8Bit() + "\n115200\n");
    return wait_for_window(app, &device);
}

// A program measuring from a pseudo-terminal device, in a directory of its own.
struct Session {
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    ~Session() { close_pseudo_terminal(device); }
};

bool measuring(Session& session)
{
    return bring_up(session.app, session.dir, QString::fromStdString(session.device.path), session.device)
        && start_measuring(session.app, session.device);
}

bool is_backlog_message(const QString& line)
{
    return line.startsWith("serial port ") && line.contains(" sends faster than samples are taken: ");
}

bool is_unreadable_line_message(const QString& line)
{
    return line.startsWith("device line ") && line.contains(" is not a reading: ");
}

// Lines in `bytes`: each ends in LF, CR, or CR LF.
int count_line_ends(const QByteArray& bytes)
{
    int ends = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r')
            ++ends;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    return ends;
}

// What the program said, less that it was behind (true for a burst of
// seconds of lines) and which device lines were not readings (true for
// noise): not what these tests are about.
QStringList other_messages(Program& app)
{
    QStringList said = messages(app);
    said.removeIf(is_backlog_message);
    said.removeIf(is_unreadable_line_message);
    said.removeIf(is_port_listing);
    return said;
}

// Closes the window; the program said nothing else and its logs match its echo.
void ends_cleanly(Session& session)
{
    QVERIFY(close_window(session.app));
    QCOMPARE(session.app.process.exitCode(), 0);
    QCOMPARE(other_messages(session.app), QStringList());
    check_logs_match_echo(session.app, session.dir.path());
}

bool wait_for_last_sample(Program& app, const QString& last)
{
    return wait_until([&] {
        const QStringList taken = samples(app);
        return !taken.isEmpty() && taken.last() == last;
    });
}

bool wait_for_messages(Program& app, int count)
{
    wait_until([&] { return other_messages(app).size() >= count; });
    return other_messages(app).size() == count;
}

long resident_kb(const QProcess& process)
{
    QFile status(QString("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QByteArray random_bytes(int size, quint32 seed, bool high_only)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(high_only ? 0x80 | random.bounded(128) : random.bounded(256));
    return bytes;
}

}

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void device_lost_and_back();
    void line_noise_data();
    void line_noise();
    void stop_takes_effect_during_a_flood();
    void echo_into_a_closed_console();
    void signal_while_measuring_data();
    void signal_while_measuring();
    void second_run_in_the_same_folder();
    void file_size_limit();
    void options_skip_the_dialogue();
    void a_console_that_takes_nothing_data();
    void a_console_that_takes_nothing();
    void log_replaced_by_a_directory_or_removed();
    void log_not_writable_for_the_user();
    void a_fifo_in_place_of_a_log_holds_nothing_up();
    void the_working_folder_deleted_while_measuring();
    void port_held_by_another_program_data();
    void port_held_by_another_program();
    void an_open_port_is_exclusive();
    void rate_no_port_takes_is_asked_again();
    void not_a_number_then_a_number();
    void closed_standard_streams_data();
    void closed_standard_streams();
    void a_paused_terminal_holds_nothing_up();
};

// 2000 lines in one write, the device hung up while lines may still wait in
// the program: what it read is taken whole and in order, then the loss is
// said once. What the kernel still held when the line hung up is discarded
// by the kernel, so the count taken can be below 2000; that every line the
// program holds is taken is shown in-process, where the bytes read are known.
void TestFaults::device_lost_and_back()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    const QString link = dir.filePath("accel");
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    Program app;
    QVERIFY(bring_up(app, dir, link, device));
    QVERIFY(start_measuring(app, device));
    const int before = int(samples(app).size());
    std::string lines;
    for (int k = 1; k <= 2000; ++k)
        lines += std::to_string(k) + " 0 0\r\n";
    write_bytes(device, lines);
    QVERIFY(wait_until([&] { return samples(app).size() >= before + 20; }));
    close_pseudo_terminal(device);
    QVERIFY(wait_for_messages(app, 1));
    QVERIFY2(other_messages(app)[0].startsWith("lost serial port " + link + ": "), qPrintable(other_messages(app)[0]));
    QCOMPARE(app.process.state(), QProcess::Running);
    // The loss is said after the last line taken, and each record is on disk
    // once taken: the log says how many there are to be echoed.
    const int logged = int(log_lines(QDir(dir.path()), "data_x.txt").size());
    const int taken = logged - before;
    QVERIFY2(taken >= 20 && taken <= 2000, qPrintable(QString::number(taken)));
    QVERIFY(wait_for_last_sample(app, QString("%1.0 0.0 0.0").arg(taken)));
    const QStringList echoed = samples(app);
    QCOMPARE(int(echoed.size()), logged);
    for (int k = 1; k <= taken; ++k)
        QCOMPARE(echoed[before + k - 1], QString("%1.0 0.0 0.0").arg(k));
    QCOMPARE(log_lines(QDir(dir.path()), "data_x.txt").last(), QString("%1\t%2.0").arg(logged).arg(taken));

    // Start while the device is away: the window answers, one line, still waiting.
    click_start(app);
    QVERIFY(wait_for_messages(app, 2));
    QVERIFY2(other_messages(app)[1].startsWith("cannot open serial port \"" + link + "\": "), qPrintable(other_messages(app)[1]));

    // The device comes back under the same name: measuring goes on without a
    // click, numbered on, its first line whole.
    device = open_pseudo_terminal();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    QVERIFY(wait_for_messages(app, 3));
    QVERIFY2(QRegularExpression(QString("^serial port %1 is back after [0-9.]+ s: measuring again from sample %2$")
                                    .arg(QRegularExpression::escape(link)).arg(logged + 1))
                 .match(other_messages(app)[2]).hasMatch(),
             qPrintable(other_messages(app)[2]));
    QVERIFY(reader_present(device));
    QVERIFY(wait_until([&] {
        write_bytes(device, "2001 0 0\n");
        return !samples(app).isEmpty() && samples(app).last() == "2001.0 0.0 0.0";
    }));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(other_messages(app).size(), 3);
    const QStringList after = samples(app).mid(logged);
    QVERIFY(!after.isEmpty());
    // The time file has the pause: the last sample before the loss, the
    // first after, and the end while measuring.
    QCOMPARE(time_events(QDir(dir.path())),
             QStringList({"1 start", QString("%1 lost").arg(logged), QString("%1 back").arg(logged + 1),
                          QString("%1 stop").arg(samples(app).size())}));
    for (const QString& sample : after)
        QCOMPARE(sample, QString("2001.0 0.0 0.0"));
    check_logs_match_echo(app, dir.path());
    close_pseudo_terminal(device);
}

void TestFaults::line_noise_data()
{
    QTest::addColumn<QByteArray>("noise");
    QTest::newRow("random bytes") << random_bytes(64 * 1024, 1, false);
    QTest::newRow("wrong baud rate: bytes above 127, rare line feeds")
        << random_bytes(16 * 1024, 2, true).replace(char(0x8a), '\n');
    QTest::newRow("NUL bytes") << QByteArray("1\0 2 3\n\0\0\0\n0 0\0 0\n", 17);
    QTest::newRow("CR-only line ends") << QByteArray("1 2 3\r4 5 6\r7 8 9\r");
    QTest::newRow("1 MiB without a line feed") << QByteArray(1024 * 1024 - 1, 'x');
}

// Every line is one sample, however long; the program stays up and its
// memory bounded.
void TestFaults::line_noise()
{
    QFETCH(QByteArray, noise);
    noise += '\n';
    Session session;
    QVERIFY(measuring(session));
    Program& app = session.app;
    const PseudoTerminal& device = session.device;
    const int before = int(samples(app).size());

    write_bytes(device, noise.toStdString());
    write_bytes(device, "8 8 8\n");
    QVERIFY(wait_for_last_sample(app, "8.0 8.0 8.0"));
    QCOMPARE(int(samples(app).size()) - before - 1, count_line_ends(noise));
    QVERIFY2(resident_kb(app.process) < 200 * 1024, "memory grew with the noise");
    ends_cleanly(session);
}

// The device sends as fast as the port takes lines, without end.
void TestFaults::stop_takes_effect_during_a_flood()
{
    QTemporaryDir dir;
    QProcess sim;
    const QString port = start_sim(sim, {"--rate", "0"});
    QVERIFY(!port.isEmpty());
    Program app;
    start_program(app, dir.path(), port.toLocal8Bit() + "\n115200\n");
    QVERIFY(wait_for_window(app));
    const QDir logs(dir.path());
    QVERIFY(start_until_recorded(app, logs, 20));
    click_stop(app);
    // The logs stand still for a second and a half while the flood goes on:
    // Stop took effect.
    QVERIFY(wait_until([&] {
        const int seen = records(logs, "data_x.txt");
        QTest::qWait(1500);
        return records(logs, "data_x.txt") == seen;
    }));
    QCOMPARE(sim.state(), QProcess::Running);
    const int stopped_at = records(logs, "data_x.txt");

    // Start measures again.
    click_start(app);
    QVERIFY(wait_until([&] { return records(logs, "data_x.txt") > stopped_at + 20; }));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(records(logs, "data_z.txt"), records(logs, "data_x.txt"));
    // Falling behind the device or the console is true of a flood; nothing else is said.
    QStringList said = messages(app);
    said.removeIf(is_backlog_message);
    said.removeIf([](const QString& line) { return line.startsWith("the console falls behind: "); });
    QCOMPARE(said, QStringList());
    sim.terminate();
    sim.waitForFinished();
}

// `accel-plot | head -n 5`: used to die of SIGPIPE once head was gone.
void TestFaults::echo_into_a_closed_console()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n115200\n", "bash",
                  {"-c", "set -o pipefail; \"$ACCEL_PLOT\" | head -n 5"});
    QVERIFY(wait_for_window(app, &device));
    const QDir logs(dir.path());

    // Two dialogue lines, then three samples fill what head takes.
    int sent = 0;
    QVERIFY(start_until_recorded(app, logs, 20, [&] {
        for (int i = 0; i < 5; ++i)
            write_bytes(device, std::to_string(++sent) + " 0 0\n");
    }));
    QVERIFY(wait_for_messages(app, 1));
    QCOMPARE(messages(app), QStringList{"standard output is closed: samples are no longer echoed"
                                        " (measuring, the logs and the plots go on)"});

    // Measuring goes on without a console.
    write_bytes(device, "99999 0 0\n");
    QVERIFY(wait_until([&] { return log_lines(logs, "data_x.txt").last().endsWith("\t99999.0"); }));
    QCOMPARE(log_lines(logs, "data_z.txt").size(), log_lines(logs, "data_x.txt").size());
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app).size(), 1);
    QCOMPARE(lines_of(app.out).size(), 5);
    close_pseudo_terminal(device);
}

void TestFaults::signal_while_measuring_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP (the terminal closed)") << int(SIGHUP);
}

// Ended between two ticks: status 0, every echoed sample in all three logs.
void TestFaults::signal_while_measuring()
{
    QFETCH(int, signal);
    Session session;
    QVERIFY(measuring(session));
    Program& app = session.app;
    for (int k = 1; k <= 200; ++k)
        write_bytes(session.device, std::to_string(k) + " 0.5 -0.5\n");
    QVERIFY(wait_for_last_sample(app, "200.0 0.5 -0.5"));
    ::kill(pid_t(app.process.processId()), signal);
    QVERIFY(app.process.waitForFinished(deadline_ms));
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    check_logs_match_echo(app, session.dir.path());
    QCOMPARE(other_messages(app), QStringList());
}

// Used to empty the first run's logs under it (samples 1-307 gone), and to
// interleave both runs' records in one file.
void TestFaults::second_run_in_the_same_folder()
{
    Session session;
    QVERIFY(measuring(session));
    Program& first = session.app;
    write_bytes(session.device, "1 2 3\n");
    QVERIFY(wait_for_last_sample(first, "1.0 2.0 3.0"));
    const QDir logs(session.dir.path());
    const QStringList before = log_lines(logs, "data_x.txt");

    PseudoTerminal other = open_pseudo_terminal();
    Program second;
    start_program(second, session.dir.path(), QByteArray::fromStdString(other.path) + "\n115200\n");
    QVERIFY(second.process.waitForFinished(deadline_ms));
    QCOMPARE(second.process.exitCode(), 1);
    QCOMPARE(messages(second),
             QStringList{QString("another accel-plot is recording in this folder (process %1)").arg(first.process.processId())});
    QVERIFY(!QString::fromLocal8Bit(second.process.readAllStandardOutput()).contains("Enter your"));
    QCOMPARE(log_lines(logs, "data_x.txt"), before);

    // The first goes on recording, its numbering unbroken.
    write_bytes(session.device, "4 5 6\n");
    QVERIFY(wait_for_last_sample(first, "4.0 5.0 6.0"));
    ends_cleanly(session);
    close_pseudo_terminal(other);
}

// Under `ulimit -f` the write past the limit used to kill the program
// (SIGXFSZ, status 153) without a word.
void TestFaults::file_size_limit()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n115200\n", "bash",
                  {"-c", "ulimit -f 2 && exec \"$ACCEL_PLOT\""});
    QVERIFY(wait_for_window(app, &device));
    QVERIFY(start_measuring(app, device));
    // About 20 bytes a record: a few hundred reach the limit of 2 KiB or so.
    for (int k = 1; k <= 400; ++k)
        write_bytes(device, std::to_string(k) + " 0.5 -0.5\n");
    QVERIFY(wait_for_last_sample(app, "400.0 0.5 -0.5"));
    QCOMPARE(app.process.state(), QProcess::Running);
    // Said by the logs' writer as it fails, which may come after the echo.
    QVERIFY(wait_for_messages(app, 3));
    const QStringList said = other_messages(app);
    for (const char* name : {"data_x.txt", "data_y.txt", "data_z.txt"})
        QVERIFY2(said.contains(QString("cannot write %1: File too large (samples are still echoed on the console)").arg(name)),
                 qPrintable(said.join('\n')));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    // Whole records only, none glued or cut.
    for (const char* name : {"data_x.txt", "data_y.txt", "data_z.txt"}) {
        for (const QString& line : log_lines(QDir(dir.path()), name))
            QVERIFY2(QRegularExpression("^[0-9]+\t-?[0-9.]+$").match(line).hasMatch(), qPrintable(line));
    }
    close_pseudo_terminal(device);
}

// A script, or a user who records the same device every day.
void TestFaults::options_skip_the_dialogue()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray(), "bash",
                  {"-c", QString("exec \"$ACCEL_PLOT\" --port %1 --baud 115200").arg(QString::fromStdString(device.path))});
    QVERIFY(wait_for_window(app, &device));
    const QDir logs(dir.path());
    QVERIFY(start_until_recorded(app, logs, 1, [&] { write_bytes(device, "1 2 3\n"); }));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QVERIFY(!app.out.contains("Enter your"));
    QVERIFY(app.out.startsWith("1.0 2.0 3.0\n"));
    close_pseudo_terminal(device);
}

void TestFaults::a_console_that_takes_nothing_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// `accel-plot | less` left alone, a console paused with Ctrl+S: the echo
// used to block the one thread, so sampling, the logs and the window all
// stopped, and SIGTERM did not end the program.
void TestFaults::a_console_that_takes_nothing()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QProcess sim;
    const QString port = start_sim(sim, {"--rate", "500"});
    QVERIFY(!port.isEmpty());
    Program app;
    // Standard output is a pipe whose reader never reads.
    start_program(app, dir.path(), port.toLocal8Bit() + "\n115200\n", "bash",
                  {"-c", "mkfifo console && { sleep 100000 <console & echo $! >reader.pid; }"
                         " && exec \"$ACCEL_PLOT\" >console"});
    QVERIFY(wait_for_window(app));
    const QDir logs(dir.path());
    auto recorded = [&] { return records(logs, "data_x.txt"); };
    QVERIFY(start_until_recorded(app, logs, 1));
    // Far more lines than the pipe holds: measuring goes on.
    QVERIFY(wait_until([&] { return recorded() >= 3000; }));

    ::kill(pid_t(app.process.processId()), signal);
    QVERIFY(app.process.waitForFinished(deadline_ms));
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    const QStringList x = log_lines(logs, "data_x.txt");
    QCOMPARE(log_lines(logs, "data_y.txt").size(), x.size());
    QCOMPARE(log_lines(logs, "data_z.txt").size(), x.size());
    QCOMPARE(x.last(), QString("%1\t").arg(x.size()) + x.last().section('\t', 1));
    pump(app);
    const QStringList said = other_messages(app);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].startsWith("the console falls behind: ")
                 && said[0].endsWith(" samples were not echoed (the logs and the plots have them)"),
             qPrintable(said[0]));
    QFile reader(dir.filePath("reader.pid"));
    if (reader.open(QIODevice::ReadOnly))
        ::kill(pid_t(reader.readAll().trimmed().toLongLong()), SIGKILL);
    sim.terminate();
    sim.waitForFinished();
}

// A log that could not be written used to lose the records of its fault
// while the other two took them. Now the three wait together and all go in
// once it can be written again.
// A FIFO standing as a log used to hold the start for ever (its open waits
// for a reader): it is refused at once, and the run goes on without logs.
void TestFaults::a_fifo_in_place_of_a_log_holds_nothing_up()
{
    Session session;
    const QDir logs(session.dir.path());
    QCOMPARE(::mkfifo(qPrintable(logs.filePath("data_y.txt")), 0644), 0);
    QVERIFY(measuring(session));
    Program& app = session.app;
    const QString refused = "cannot write data_y.txt: it is not a regular file (a FIFO, a device or a socket)"
                            " (samples are still echoed on the console)";
    write_bytes(session.device, "7 0.5 -0.5\n");
    QVERIFY(wait_for_last_sample(app, "7.0 0.5 -0.5"));
    const int taken = int(samples(app).size());
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QStringList said = other_messages(app);
    said.removeIf([](const QString& line) { return line.startsWith("the logs fall behind: "); });
    QCOMPARE(said, QStringList({refused, QString("samples 1 to %1 are not in the logs: it is not a regular file"
                                                 " (a FIFO, a device or a socket) (at the end)").arg(taken)}));
    QCOMPARE(records(logs, "data_x.txt"), 0);
    QCOMPARE(records(logs, "data_z.txt"), 0);
}

void TestFaults::log_replaced_by_a_directory_or_removed()
{
    Session session;
    QVERIFY(measuring(session));
    Program& app = session.app;
    const PseudoTerminal& device = session.device;
    QDir logs(session.dir.path());
    write_bytes(device, "1 1 1\n");
    QVERIFY(wait_for_last_sample(app, "1.0 1.0 1.0"));
    const int good = int(samples(app).size());
    QVERIFY(wait_until([&] { return records(logs, "data_z.txt") == good; }));

    // data_y.txt becomes a directory; data_z.txt is removed.
    QVERIFY(logs.remove("data_y.txt"));
    QVERIFY(logs.mkdir("data_y.txt"));
    QVERIFY(logs.remove("data_z.txt"));
    for (int k = 2; k <= 4; ++k)
        write_bytes(device, std::to_string(k) + " 2 3\n");
    QVERIFY(wait_for_last_sample(app, "4.0 2.0 3.0"));
    auto fault_messages = [&] {
        QStringList said = messages(app);
        said.removeIf([](const QString& line) {
            return line.startsWith("the logs fall behind: ") || line == "the logs have caught up";
        });
        return said;
    };
    QVERIFY(wait_until([&] { return !fault_messages().isEmpty(); }));
    QCOMPARE(fault_messages(), QStringList{"cannot write data_y.txt: Is a directory (samples are still echoed on the console)"});
    QCOMPARE(records(logs, "data_x.txt"), good);

    QVERIFY(logs.rmdir("data_y.txt"));
    write_bytes(device, "5 2 3\n");
    QVERIFY(wait_for_last_sample(app, "5.0 2.0 3.0"));
    const int all = int(samples(app).size());
    QVERIFY(wait_until([&] { return records(logs, "data_y.txt") == all - good; }));
    QVERIFY(close_window(app));
    QCOMPARE(fault_messages(), QStringList({"cannot write data_y.txt: Is a directory (samples are still echoed on the console)",
                                            QString("writing data_y.txt again from sample %1").arg(good + 1)}));

    const QStringList x_log = log_lines(logs, "data_x.txt");
    QCOMPARE(x_log.size(), all);
    QCOMPARE(x_log.last(), QString("%1\t5.0").arg(all));
    for (const char* name : {"data_y.txt", "data_z.txt"}) {
        const QStringList log = log_lines(logs, name);
        QCOMPARE(log.size(), all - good);
        QCOMPARE(log.first().section('\t', 0, 0), QString::number(good + 1));
        QCOMPARE(log.last().section('\t', 0, 0), QString::number(all));
    }
}

void TestFaults::log_not_writable_for_the_user()
{
    if (geteuid() == 0)
        QSKIP("root writes to read-only files; the directory case covers the same path");
    Session session;
    QVERIFY(measuring(session));
    Program& app = session.app;
    const PseudoTerminal& device = session.device;
    QDir logs(session.dir.path());
    QVERIFY(QFile::setPermissions(logs.filePath("data_x.txt"), QFile::ReadOwner));
    write_bytes(device, "1 2 3\n");
    QVERIFY(wait_for_last_sample(app, "1.0 2.0 3.0"));
    // Said by the logs' writer as it fails, which may come after the echo.
    QVERIFY(wait_until([&] { return !messages(app).isEmpty(); }));
    QCOMPARE(messages(app),
             QStringList{"cannot write data_x.txt: Permission denied (samples are still echoed on the console)"});
    QVERIFY(QFile::setPermissions(logs.filePath("data_x.txt"), QFile::ReadOwner | QFile::WriteOwner));
    write_bytes(device, "4 5 6\n");
    QVERIFY(wait_for_last_sample(app, "4.0 5.0 6.0"));
    QVERIFY(wait_until([&] { return messages(app).size() >= 2; }));
    QCOMPARE(messages(app).size(), 2);
    QVERIFY(close_window(app));
}

// Used to say "cannot write data_x.txt: No such file or directory" three
// times, as if making the folder again would help.
void TestFaults::the_working_folder_deleted_while_measuring()
{
    Session session;
    QVERIFY(measuring(session));
    Program& app = session.app;
    write_bytes(session.device, "1 1 1\n");
    QVERIFY(wait_for_last_sample(app, "1.0 1.0 1.0"));
    QVERIFY(QDir(session.dir.path()).removeRecursively());
    for (int k = 2; k <= 4; ++k)
        write_bytes(session.device, std::to_string(k) + " 2 3\n");
    QVERIFY(wait_for_last_sample(app, "4.0 2.0 3.0"));
    QVERIFY(wait_until([&] { return !other_messages(app).isEmpty(); }));
    QVERIFY(close_window(app));
    QStringList said = other_messages(app);
    said.removeIf([](const QString& line) { return line.startsWith("the logs fall behind: "); });
    said.removeIf([](const QString& line) { return line.contains(" not in the logs: "); });
    QCOMPARE(said, QStringList{"cannot write the logs: their folder was deleted (one made again under its name is"
                               " another folder: start the program again to record there)"});
}

enum class Holder { same_name, link_then_device, two_links, a_program_without_locks };
Q_DECLARE_METATYPE(Holder)

void TestFaults::port_held_by_another_program_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::newRow("a run on the same name") << Holder::same_name;
    // Used to open it too, each run getting some of the device's lines.
    QTest::newRow("a run on a link to it, then one on the device") << Holder::link_then_device;
    QTest::newRow("runs on two links to it") << Holder::two_links;
    QTest::newRow("a program that takes no lock") << Holder::a_program_without_locks;
}

// One device, one reader: every name of it meets the same lock, and a
// program that reads it without locks is said.
void TestFaults::port_held_by_another_program()
{
    QFETCH(Holder, holder);
    QTemporaryDir dir;
    QTemporaryDir other_dir;
    PseudoTerminal device = open_pseudo_terminal();
    const QString path = QString::fromStdString(device.path);
    const QString link = dir.filePath("accel");
    const QString other_link = other_dir.filePath("accel2");
    QVERIFY(QFile::link(path, link));
    QVERIFY(QFile::link(path, other_link));
    const QString first_name = holder == Holder::same_name ? path : link;
    const QString second_name = holder == Holder::two_links ? other_link : path;

    if (holder == Holder::a_program_without_locks) {
        const int reader = ::open(device.path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        QVERIFY(reader >= 0);
        Program app;
        QVERIFY(bring_up(app, dir, path, device));
        QVERIFY2(wait_for_messages(app, 1), qPrintable(other_messages(app).join('\n')));
        QCOMPARE(other_messages(app)[0], QString("serial port %1 is also open in process %2 (tst_faults): each program"
                                                 " gets only some of its lines").arg(path).arg(::getpid()));
        ::close(reader);
        QVERIFY(start_measuring(app, device));
        QVERIFY(close_window(app));
        close_pseudo_terminal(device);
        return;
    }

    Program first;
    QVERIFY(bring_up(first, dir, first_name, device));
    Program second;
    start_program(second, other_dir.path(), second_name.toLocal8Bit() + "\n115200\n");
    // Used to say Qt's "Permission error while locking the device".
    check_cannot_open(second, second_name, "it is in use by another program");
    if (QTest::currentTestFailed())
        return;

    // The first goes on measuring, alone.
    QVERIFY(start_measuring(first, device));
    QCOMPARE(other_messages(first), QStringList());
    QVERIFY(close_window(first));
    close_pseudo_terminal(device);
}

// The port, once open, is the program's alone: a later open by another
// program fails (but for root, who may override it).
void TestFaults::an_open_port_is_exclusive()
{
    Session session;
    QVERIFY(measuring(session));
    const int other = ::open(session.device.path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (other < 0) {
        QCOMPARE(errno, EBUSY);
    } else {
        int exclusive = 0;
        QCOMPARE(::ioctl(other, TIOCGEXCL, &exclusive), 0);
        ::close(other);
        QCOMPARE(exclusive, 1);
    }
    ends_cleanly(session);
}

// Used to be taken as a rate, then the port "failed" with Qt's "Invalid baud
// rate value" and a list of ports although the port was fine.
void TestFaults::rate_no_port_takes_is_asked_again()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    QVERIFY(bring_up(app, dir, QString::fromStdString(device.path) + "\n-9600\n0", device));
    QVERIFY(start_measuring(app, device));
    QVERIFY(close_window(app));
    const QByteArray range = "the baud rate must be a positive whole number up to 12000000\n";
    QVERIFY(app.out.contains("Baud Rate:\n" + range + "Enter your Baud Rate: (Example format: 9600)\nBaud Rate:\n" + range));
    QCOMPARE(other_messages(app), QStringList());
    close_pseudo_terminal(device);
}

void TestFaults::not_a_number_then_a_number()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    QVERIFY(bring_up(app, dir, QString::fromStdString(device.path) + "\nfast", device));
    QVERIFY(start_measuring(app, device));
    QVERIFY(close_window(app));
    QVERIFY(app.out.contains("Baud Rate:\nThis is not a number.\nEnter your Baud Rate: (Example format: 9600)\nBaud Rate:\n"));
    close_pseudo_terminal(device);
}

void TestFaults::closed_standard_streams_data()
{
    QTest::addColumn<QString>("closing");
    QTest::addColumn<bool>("piped_answers");
    QTest::addColumn<bool>("said");  // standard error is there to say standard output is gone
    QTest::newRow("standard output closed") << ">&-" << false << true;
    QTest::newRow("standard output closed, answers piped in") << ">&-" << true << true;
    QTest::newRow("standard error closed") << "2>&-" << false << false;
    QTest::newRow("both closed, answers piped in") << ">&- 2>&-" << true << false;
}

// `accel-plot >&-` used to hand descriptor 1 to the display's connection:
// the echo went into it, the window hung, only SIGKILL ended the program.
// With 2>&- the first message did the same.
void TestFaults::closed_standard_streams()
{
    QFETCH(QString, closing);
    QFETCH(bool, piped_answers);
    QFETCH(bool, said);
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    const QString port = QString::fromStdString(device.path);
    Program app;
    const QString options = piped_answers ? QString() : QString(" --port %1 --baud 115200").arg(port);
    start_program(app, dir.path(), piped_answers ? port.toLocal8Bit() + "\n115200\n" : QByteArray(), "bash",
                  {"-c", QString("exec \"$ACCEL_PLOT\"%1 %2").arg(options, closing)});
    QVERIFY(wait_for_window(app, &device));
    const QDir logs(dir.path());
    int sent = 0;
    QVERIFY(start_until_recorded(app, logs, 1, [&] { write_bytes(device, std::to_string(++sent) + " 0 0\n"); }));
    // A message on the way, and the logs grow.
    write_bytes(device, "sensor not found\n");
    for (int k = 0; k < 200; ++k)
        write_bytes(device, std::to_string(++sent) + " 0 0\n");
    QVERIFY(wait_until([&] { return log_lines(logs, "data_x.txt").last().endsWith(QString("\t%1.0").arg(sent)); }));
    ::kill(pid_t(app.process.processId()), SIGTERM);
    QVERIFY(app.process.waitForFinished(deadline_ms));
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    const QStringList x = log_lines(logs, "data_x.txt");
    QCOMPARE(log_lines(logs, "data_z.txt").size(), x.size());
    if (said)
        QVERIFY2(messages(app).contains("standard output is closed: samples are no longer echoed"
                                        " (measuring, the logs and the plots go on)"),
                 qPrintable(messages(app).join('\n')));
    close_pseudo_terminal(device);
}

// A terminal paused with Ctrl+S carries the echo and the messages. A
// message used to block the one thread: the logs froze, SIGTERM did not end
// the program, and the count of samples not echoed was never said.
void TestFaults::a_paused_terminal_holds_nothing_up()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    PseudoTerminal terminal = open_pseudo_terminal();  // never read until the end
    Program app;
    start_program(app, dir.path(), QByteArray(), "bash",
                  {"-c", QString("exec \"$ACCEL_PLOT\" --port %1 --baud 115200 >%2 2>&1")
                             .arg(QString::fromStdString(device.path), QString::fromStdString(terminal.path))});
    QVERIFY(wait_for_window(app, &device));
    const QDir logs(dir.path());
    int sent = 0;
    auto send = [&](int lines) {
        std::string bytes;
        for (int k = 0; k < lines; ++k)
            bytes += std::to_string(++sent) + " 0.5 -0.25\n";
        write_bytes(device, bytes);
    };
    QVERIFY(start_until_recorded(app, logs, 1, [&] { send(1); }));
    // Far more echo than the terminal holds (its buffer is some 64 KiB).
    for (int burst = 0; burst < 20; ++burst) {
        send(500);
        QTest::qWait(20);
    }
    QVERIFY(wait_until([&] { return records(logs, "data_x.txt") >= sent - 10; }));
    write_bytes(device, "sensor not found\n");
    ++sent;
    const int unreadable = sent;
    send(500);
    QVERIFY(wait_until([&] { return log_lines(logs, "data_x.txt").last().startsWith(QString("%1\t").arg(sent)); }));

    ::kill(pid_t(app.process.processId()), SIGTERM);
    QVERIFY(app.process.waitForFinished(deadline_ms));
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(records(logs, "data_z.txt"), sent);

    // The terminal goes on: what was held for it comes, each message on a
    // line of its own.
    QByteArray shown;
    const QByteArray count_said = " samples were not echoed (the logs and the plots have them)\n";
    QVERIFY(wait_until([&] {
        char buffer[65536];
        pollfd p{terminal.master, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(terminal.master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            shown.append(buffer, int(n));
        }
        return shown.contains(count_said);
    }));
    const QStringList lines = lines_of(shown);
    QVERIFY2(lines.contains(QString("device line %1 is not a reading: sensor not found").arg(unreadable)),
             qPrintable(lines.mid(lines.size() - 3).join('\n')));
    QVERIFY2(QRegularExpression("^the console falls behind: [0-9]+ samples were not echoed").match(lines.last()).hasMatch(),
             qPrintable(lines.last()));
    close_pseudo_terminal(terminal);
    close_pseudo_terminal(device);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
