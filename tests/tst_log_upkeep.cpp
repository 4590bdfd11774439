// When the logs are made durable, and when a filling disk is said: the
// rules on a clock of the test's own, then the free space of a small tmpfs.
#include "console/console_out.h"
#include "recording/recorder.h"
#include "recording/room_watch.h"
#include "recording/sync_schedule.h"

#include <QtTest>

#include <sstream>
#include <thread>

#include <sys/mount.h>

class TestLogUpkeep : public QObject {
    Q_OBJECT
private slots:
    void synced_at_most_once_a_second_and_within_one_data();
    void synced_at_most_once_a_second_and_within_one();
    void room_said_once_under_ten_minutes_data();
    void room_said_once_under_ten_minutes();
    void a_filling_disk_is_said_before_it_is_full();
};

void TestLogUpkeep::synced_at_most_once_a_second_and_within_one_data()
{
    QTest::addColumn<double>("pass_every_ms");
    QTest::addColumn<double>("quiet_from_ms");  // passes stop then, and start again 3 s later
    QTest::newRow("a pass every 3 ms (4000 lines/s)") << 3.0 << 1e9;
    QTest::newRow("a pass every 700 ms (a slow device)") << 700.0 << 1e9;
    QTest::newRow("a quiet spell, then records again") << 5.0 << 2500.0;
}

// A power cut used to cost whatever the system had not written yet: up to
// half a minute with its default write-back.
void TestLogUpkeep::synced_at_most_once_a_second_and_within_one()
{
    QFETCH(double, pass_every_ms);
    QFETCH(double, quiet_from_ms);
    SyncSchedule schedule;
    QList<double> syncs;
    double oldest_unsynced = -1;
    double longest_unsynced = 0;
    // The writer wakes for a pass, or for a sync that is due.
    auto sync_if_due = [&](double now) {
        if (!sync_due(schedule, now))
            return;
        note_synced(schedule, now);
        syncs << now;
        if (oldest_unsynced >= 0)
            longest_unsynced = std::max(longest_unsynced, now - oldest_unsynced);
        oldest_unsynced = -1;
    };
    for (double now = 0; now < 10000; now += pass_every_ms) {
        if (now >= quiet_from_ms && now < quiet_from_ms + 3000)
            continue;
        if (next_sync_ms(schedule) >= 0 && next_sync_ms(schedule) < now)
            sync_if_due(next_sync_ms(schedule));
        note_written(schedule, now);
        if (oldest_unsynced < 0)
            oldest_unsynced = now;
        sync_if_due(now);
    }
    sync_if_due(next_sync_ms(schedule));
    QVERIFY(syncs.size() >= 5);
    for (int i = 1; i < syncs.size(); ++i)
        QVERIFY2(syncs[i] - syncs[i - 1] >= sync_every_ms,
                 qPrintable(QString("synced at %1 and %2 ms").arg(syncs[i - 1]).arg(syncs[i])));
    QVERIFY2(longest_unsynced <= sync_every_ms, qPrintable(QString("a record waited %1 ms").arg(longest_unsynced)));
    QCOMPARE(next_sync_ms(schedule), -1.0);
}

void TestLogUpkeep::room_said_once_under_ten_minutes_data()
{
    // Checks as "seconds since the last|free MB|MB written since", and what is said.
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<QStringList>("said");
    const QString room = "the disk holding the logs has room for about ";
    QTest::newRow("plenty of room") << QStringList{"0|1000|0", "5|1000|1"} << QStringList{};
    QTest::newRow("nine minutes left: said once")
        << QStringList{"0|54|0", "5|54|0.5", "5|53.5|0.5", "5|53|0.5"} << QStringList{room + "9 more minutes"};
    QTest::newRow("room made again, then filling again: said again")
        << QStringList{"0|54|0", "5|54|0.5", "5|500|0.5", "5|30|0.5"}
        << QStringList{room + "9 more minutes", room + "5 more minutes"};
    QTest::newRow("nothing written: no rate, nothing said") << QStringList{"0|1|0", "5|1|0"} << QStringList{};
    // Used to say "about 1 more minute" seconds before the disk was full.
    QTest::newRow("under a minute: in seconds") << QStringList{"0|1|0", "5|2|1"} << QStringList{room + "10 more seconds"};
    QTest::newRow("made room filled again within seconds: said again")
        << QStringList{"0|54|0", "5|54|0.5", "1|500|0.1", "1|2|0.5"}
        << QStringList{room + "9 more minutes", room + "4 more seconds"};
    // Used to be said dozens of times with figures from 7 to 10 minutes on a
    // disk with about 13 minutes of room, checked every few milliseconds.
    QTest::newRow("thirteen minutes left: nothing said")
        << QStringList{"0|40|0", "1|40|0.05", "1|39.95|0.05", "1|39.9|0.05", "5|39.65|0.25"} << QStringList{};
}

void TestLogUpkeep::room_said_once_under_ten_minutes()
{
    QFETCH(QStringList, checks);
    QFETCH(QStringList, said);
    RoomWatch watch;
    QStringList got;
    double now = 0;
    double written = 0;
    for (const QString& check : checks) {
        now += check.section('|', 0, 0).toDouble() * 1000;
        written += check.section('|', 2, 2).toDouble() * 1e6;
        QVERIFY(room_check_due(watch, now));
        if (auto message = note_room(watch, now, (long long)(check.section('|', 1, 1).toDouble() * 1e6),
                                     (long long)written))
            got << QString::fromStdString(*message);
        QVERIFY(!room_check_due(watch, now + room_check_soon_ms - 1));
    }
    QCOMPARE(got, said);
}

// A disk that filled used to be said only once it was full, the run's
// records already lost by then.
void TestLogUpkeep::a_filling_disk_is_said_before_it_is_full()
{
    QTemporaryDir dir;
    if (::mount("tmpfs", qPrintable(dir.path()), "tmpfs", 0, "size=2m") != 0)
        QSKIP("cannot mount a tmpfs here (not root, or no tmpfs)");
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    std::ostringstream said;
    {
        ConsoleOut messages;
        open_console_out(messages, said, 1 << 20);
        Recorder recorder;
        recorder.room_check_every_ms = 200;
        empty_logs(recorder.logs, messages);
        start_recorder(recorder, messages);
        // Some 20000 samples a second until the disk is full.
        SampleNumber n = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && said.str().find("No space left on device") == std::string::npos) {
            for (int k = 0; k < 20; ++k, ++n)
                record_sample(recorder, Sample{0.012345, -0.023456, 0.998765}, n + 1, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        finish_recording(recorder, -1);
    }
    QVERIFY(QDir::setCurrent(home));
    ::umount(qPrintable(dir.path()));
    const std::string text = said.str();
    const std::size_t warned = text.find("the disk holding the logs has room for about ");
    const std::size_t full = text.find("No space left on device");
    QVERIFY2(full != std::string::npos, text.c_str());
    QVERIFY2(warned != std::string::npos && warned < full, text.c_str());
    // Once for this filling.
    QCOMPARE(QString::fromStdString(text).count("the disk holding the logs has room for about "), 1);
}

QTEST_GUILESS_MAIN(TestLogUpkeep)
#include "tst_log_upkeep.moc"
