// The logs on a share that stalls, against the real program in a real
// window under Xvfb. The share is a pass-through file system in user space
// (stall-fs, STALL_FS) whose every operation is held while a file outside it
// exists: what an NFS or SMB server that hiccups does to its clients.
#include "desktop_session.h"
#include "stall_share.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

namespace {

// The device: numbered lines "k 0.5 -1", five every 10 ms (500 a second),
// or as many as asked every so many milliseconds.
struct Stream {
    const PseudoTerminal& device;
    int sent = 0;
    QTimer timer;
    explicit Stream(const PseudoTerminal& device_, int lines_each = 5, int every_ms = 10) : device(device_)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, lines_each] {
            std::string lines;
            for (int k = 0; k < lines_each; ++k)
                lines += std::to_string(++sent) + " 0.5 -1\n";
            write_bytes(device, lines);
        });
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(every_ms);
    }
};

}

class TestSlowDisk : public QObject {
    Q_OBJECT
    StallShare share;
    PseudoTerminal device;
    Program* app = nullptr;
    QDir logs;  // the share's files, read beside it, not through it

    int logged() { return records(logs, "data_x.txt"); }
    bool said(const QString& start)
    {
        for (const QString& line : messages(*app))
            if (line.startsWith(start))
                return true;
        return false;
    }

private slots:
    void init();
    void cleanup();
    void a_stall_during_a_stream_holds_up_only_the_logs();
    void the_logs_catch_up_while_a_fast_device_streams();
    void the_end_waits_for_the_share_data();
    void the_end_waits_for_the_share();
};

void TestSlowDisk::init()
{
    const QString why_not = mount_share(share);
    if (!why_not.isEmpty())
        QSKIP(qPrintable(why_not));
    logs = QDir(share.backing.path());
    device = open_pseudo_terminal();
    app = new Program;
    start_program(*app, share.mount_point.path(), QByteArray::fromStdString(device.path) + "\n115200\n");
    QVERIFY(wait_for_window(*app, &device));
    QVERIFY(start_measuring(*app, device));
}

void TestSlowDisk::cleanup()
{
    stall(share, false);
    if (app) {
        if (app->process.state() == QProcess::Running) {
            app->process.kill();
            app->process.waitForFinished(deadline_ms);
        }
        delete app;
        app = nullptr;
    }
    close_pseudo_terminal(device);
    unmount_share(share);
}

// A share that held every operation for 3 s used to stop everything: no
// sample taken, the plots frozen, the port not read, the device held back.
void TestSlowDisk::a_stall_during_a_stream_holds_up_only_the_logs()
{
    Stream stream(device);
    QVERIFY(wait_until([&] { return logged() >= 200; }));
    stall(share, true);
    QTest::qWait(50);  // a pass under way when the stall came may finish
    const int logged_at_stall = logged();
    const int echoed_at_stall = int(samples(*app).size());

    // Echoed through the stall; the logs are said to fall behind.
    QVERIFY(wait_until([&] { return samples(*app).size() >= echoed_at_stall + 500; }));
    QVERIFY(wait_until([&] { return said("the logs fall behind: "); }));
    // Stop is answered while the share still holds.
    click_stop(*app);
    QVERIFY(wait_for_quiet_echo(*app, 1000));
    stream.timer.stop();
    QCOMPARE(logged(), logged_at_stall);

    stall(share, false);
    const int echoed = int(samples(*app).size());
    QVERIFY(wait_until([&] { return logged() == echoed; }));
    QVERIFY(wait_until([&] { return said("the logs have caught up"); }));
    QVERIFY(close_window(*app));
    QCOMPARE(app->process.exitCode(), 0);
    check_logs_match_echo(*app, logs.path());
}

// "caught up" used to wait for a moment with no sample waiting, which a
// device at the sensor's rate never leaves: it came only at Stop.
void TestSlowDisk::the_logs_catch_up_while_a_fast_device_streams()
{
    Stream stream(device, 4, 1);  // 4000 lines a second, evenly as a device sends them
    QVERIFY(wait_until([&] { return logged() >= 1000; }));
    stall(share, true);
    QVERIFY(wait_until([&] { return said("the logs fall behind: "); }));
    stall(share, false);
    QVERIFY(wait_until([&] { return said("the logs have caught up"); }));
    QVERIFY(stream.timer.isActive());
    stream.timer.stop();
    QVERIFY(wait_for_quiet_echo(*app, 1000));
    const int echoed = int(samples(*app).size());
    QVERIFY(wait_until([&] { return logged() == echoed; }));
    QVERIFY(close_window(*app));
    QCOMPARE(app->process.exitCode(), 0);
    check_logs_match_echo(*app, logs.path());
}

void TestSlowDisk::the_end_waits_for_the_share_data()
{
    QTest::addColumn<bool>("second_signal");
    QTest::addColumn<bool>("at_once");  // the second comes before the event loop has ended
    QTest::newRow("SIGTERM: everything written once the share goes on") << false << false;
    QTest::newRow("a second SIGTERM: ends at once, saying what is not written") << true << false;
    // Used to end the program without a word.
    QTest::newRow("SIGTERM and SIGINT at once") << true << true;
}

void TestSlowDisk::the_end_waits_for_the_share()
{
    QFETCH(bool, second_signal);
    QFETCH(bool, at_once);
    Stream stream(device);
    // Samples 1 to 200 in all three logs, and the pass that put them there
    // over (a later one has written since): a forced end keeps them however
    // the stall cuts the pass under way. Seeing data_x.txt alone hold 200
    // said nothing of the other two.
    QVERIFY(wait_until([&] {
        return std::min({logged(), records(logs, "data_y.txt"), records(logs, "data_z.txt")}) >= 200;
    }));
    const int seen = logged();
    QVERIFY(wait_until([&] { return logged() > seen; }));
    stall(share, true);
    const int echoed_at_stall = int(samples(*app).size());
    QVERIFY(wait_until([&] { return samples(*app).size() >= echoed_at_stall + 200; }));
    stream.timer.stop();
    QVERIFY(wait_for_quiet_echo(*app, 300));
    const int echoed = int(samples(*app).size());

    ::kill(pid_t(app->process.processId()), SIGTERM);
    // A second SIGTERM pending with the first would be merged into it.
    if (at_once)
        ::kill(pid_t(app->process.processId()), SIGINT);
    else
        QVERIFY(wait_until([&] { return said("writing "); }));
    if (!at_once)
        QVERIFY2(QRegularExpression("^writing [0-9]+ samples to the logs before ending$")
                     .match(messages(*app).filter("writing ").first()).hasMatch(),
                 qPrintable(messages(*app).join('\n')));
    QCOMPARE(app->process.state(), QProcess::Running);
    if (second_signal) {
        // Said at once; the process itself is gone only once the share
        // answers the call its writer waits in (a call on a stalled share
        // cannot be broken off, as on a hard NFS mount), and the logs then
        // hold the records all three held, no more.
        if (!at_once)
            ::kill(pid_t(app->process.processId()), SIGTERM);
        QVERIFY2(wait_until([&] { return said("the disk holding the logs does not answer"); }),
                 qPrintable(messages(*app).join('\n')));
        const QStringList lost = messages(*app).filter("the disk holding the logs");
        QCOMPARE(lost.size(), 1);
        const QRegularExpressionMatch said_lost
            = QRegularExpression(QString("^the disk holding the logs does not answer: the program ends once it does"
                                         " \\(samples ([0-9]+) to %1 are not in the logs\\)$").arg(echoed))
                  .match(lost.first());
        QVERIFY2(said_lost.hasMatch(), qPrintable(lost.first()));
        QCOMPARE(app->process.state(), QProcess::Running);
        stall(share, false);
        QVERIFY(app->process.waitForFinished(deadline_ms));
        // The status is the second signal's: either, when they came at once.
        QVERIFY(app->process.exitCode() == 128 + SIGTERM || (at_once && app->process.exitCode() == 128 + SIGINT));
        QCOMPARE(messages(*app).filter(" not in the logs").size(), 1);
        const int in_logs = said_lost.captured(1).toInt() - 1;
        QVERIFY(in_logs >= 200);
        for (const char* name : {"data_x.txt", "data_y.txt", "data_z.txt"}) {
            const QStringList lines = log_lines(logs, name);
            QCOMPARE(lines.size(), in_logs);
            QCOMPARE(lines.last().section('\t', 0, 0).toInt(), in_logs);
        }
        return;
    }
    stall(share, false);
    QVERIFY(app->process.waitForFinished(deadline_ms));
    QCOMPARE(app->process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->process.exitCode(), 0);
    QCOMPARE(logged(), echoed);
    check_logs_match_echo(*app, logs.path());
}

QTEST_MAIN(TestSlowDisk)
#include "tst_slow_disk.moc"
