// Faults against the real program in a real window under Xvfb: a device that
// goes away and comes back, line noise, a flood, logs that cannot be written,
// ports that will not open. One scenario per test.
#include "desktop_session.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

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

// Closes the window; the program said nothing and its logs match its echo.
void ends_cleanly(Session& session)
{
    QVERIFY(close_window(session.app));
    QCOMPARE(session.app.process.exitCode(), 0);
    QCOMPARE(messages(session.app), QStringList());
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
    wait_until([&] { return messages(app).size() >= count; });
    return messages(app).size() == count;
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

// How many samples bytes make: one per line feed, and one per 4096 bytes
// that come without one.
int lines_in(const QByteArray& bytes)
{
    int lines = 0;
    int length = 0;
    for (char c : bytes) {
        ++length;
        if (c == '\n' || length == 4096) {
            ++lines;
            length = 0;
        }
    }
    return lines;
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
    void log_replaced_by_a_directory_or_removed();
    void log_not_writable_for_the_user();
    void port_held_by_another_program();
    void rate_the_port_refuses();
    void not_a_number_then_a_number();
};

void TestFaults::device_lost_and_back()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    const QString link = dir.filePath("accel");
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    Program app;
    QVERIFY(bring_up(app, dir, link, device));
    QVERIFY(start_measuring(app, device));
    for (int k = 1; k <= 20; ++k)
        write_bytes(device, std::to_string(k) + " 0 0\n");
    QVERIFY(wait_for_last_sample(app, "20.0 0.0 0.0"));
    const int taken = int(samples(app).size());

    close_pseudo_terminal(device);
    QVERIFY(wait_for_messages(app, 1));
    QVERIFY2(messages(app)[0].startsWith("lost serial port " + link + ": "), qPrintable(messages(app)[0]));
    QCOMPARE(app.process.state(), QProcess::Running);
    QCOMPARE(log_lines(QDir(dir.path()), "data_x.txt").size(), taken);
    QCOMPARE(log_lines(QDir(dir.path()), "data_x.txt").last(), QString("%1\t20.0").arg(taken));

    // Start while the device is away: the window answers, one line, still stopped.
    click_start(app);
    QVERIFY(wait_for_messages(app, 2));
    QVERIFY2(messages(app)[1].startsWith("cannot open serial port " + link + ": "), qPrintable(messages(app)[1]));

    // The device comes back under the same name; Start carries on.
    device = open_pseudo_terminal();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    QVERIFY(start_measuring(app, device));
    write_bytes(device, "21 0 0\n");
    QVERIFY(wait_for_last_sample(app, "21.0 0.0 0.0"));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app).size(), 2);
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

// Every line that ends, and every 4096 bytes without an end, is one sample;
// the program stays up and its memory bounded.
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
    QCOMPARE(int(samples(app).size()) - before - 1, lines_in(noise));
    QVERIFY2(resident_kb(app.process) < 200 * 1024, "memory grew with the noise");
    ends_cleanly(session);
}

void TestFaults::stop_takes_effect_during_a_flood()
{
    Session session;
    QVERIFY(measuring(session));
    Program& app = session.app;
    const PseudoTerminal& device = session.device;
    const int before = int(samples(app).size());

    // 768 chunks of 4096 bytes: seconds of samples, all held by the program.
    const int flood_samples = 768;
    write_bytes(device, std::string(std::size_t(flood_samples) * 4096, 'x'));
    QTRY_VERIFY_WITH_TIMEOUT(samples(app).size() >= before + 20, deadline_ms);
    click_stop(app);
    QVERIFY(wait_for_quiet_echo(app, 1500));
    const int during = int(samples(app).size()) - before;
    QVERIFY2(during < flood_samples, "Stop did not take effect during the flood");

    // Start drops the rest of the flood and measures again.
    QVERIFY(start_measuring(app, device));
    ends_cleanly(session);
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

    // data_y.txt becomes a directory; data_z.txt is removed.
    QVERIFY(logs.remove("data_y.txt"));
    QVERIFY(logs.mkdir("data_y.txt"));
    QVERIFY(logs.remove("data_z.txt"));
    for (int k = 2; k <= 4; ++k)
        write_bytes(device, std::to_string(k) + " 2 3\n");
    QVERIFY(wait_for_last_sample(app, "4.0 2.0 3.0"));
    QCOMPARE(messages(app), QStringList{"cannot write data_y.txt: Is a directory (samples are still echoed on the console)"});

    QVERIFY(logs.rmdir("data_y.txt"));
    write_bytes(device, "5 2 3\n");
    QVERIFY(wait_for_last_sample(app, "5.0 2.0 3.0"));
    const int all = int(samples(app).size());
    QCOMPARE(messages(app)[1], QString("writing data_y.txt again from sample %1").arg(all));
    QVERIFY(close_window(app));
    QCOMPARE(messages(app).size(), 2);

    const QStringList x_log = log_lines(logs, "data_x.txt");
    QCOMPARE(x_log.size(), all);
    QCOMPARE(x_log.last(), QString("%1\t5.0").arg(all));
    QCOMPARE(log_lines(logs, "data_y.txt"), QStringList{QString("%1\t2.0").arg(all)});
    const QStringList z_log = log_lines(logs, "data_z.txt");
    QCOMPARE(z_log.size(), all - good);
    QCOMPARE(z_log.first(), QString("%1\t3.0").arg(good + 1));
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
    QCOMPARE(messages(app),
             QStringList{"cannot write data_x.txt: Permission denied (samples are still echoed on the console)"});
    QVERIFY(QFile::setPermissions(logs.filePath("data_x.txt"), QFile::ReadOwner | QFile::WriteOwner));
    write_bytes(device, "4 5 6\n");
    QVERIFY(wait_for_last_sample(app, "4.0 5.0 6.0"));
    QCOMPARE(messages(app).size(), 2);
    QVERIFY(close_window(app));
}

void TestFaults::port_held_by_another_program()
{
    QTemporaryDir dir;
    QTemporaryDir other_dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program first;
    QVERIFY(bring_up(first, dir, QString::fromStdString(device.path), device));

    Program second;
    start_program(second, other_dir.path(), QByteArray::fromStdString(device.path) + "\n115200\n");
    check_cannot_open(second, QString::fromStdString(device.path));
    if (QTest::currentTestFailed())
        return;

    // The first goes on measuring.
    QVERIFY(start_measuring(first, device));
    QVERIFY(close_window(first));
    close_pseudo_terminal(device);
}

void TestFaults::rate_the_port_refuses()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n-9600\n");
    check_cannot_open(app, QString::fromStdString(device.path));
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
    QVERIFY(app.out.contains("Baud Rate:This is not a number.\nEnter your Baud Rate: (Example format: 9600)\nBaud Rate:"));
    close_pseudo_terminal(device);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
