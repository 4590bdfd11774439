// What the window says of the run: the state, the samples and their rate,
// the logs, and each axis's spread over the last whole second.
#include "display/run_status.h"

#include <QtTest>

class TestRunStatus : public QObject {
    Q_OBJECT
private slots:
    void the_last_whole_second_is_shown();
    void each_state_is_said_data();
    void each_state_is_said();
    void a_quiet_second_shows_no_spread();
};

// 4000 samples in a second: X a sine of amplitude 1 (RMS 0.707), Y a
// single spike up to 1.5 among zeros, Z steady at 1 (gravity: no
// vibration); then a vibration of 2 mg RMS about a large offset, which a sum
// of squares less the mean's square would lose.
void TestRunStatus::the_last_whole_second_is_shown()
{
    RunStatus status;
    for (int k = 0; k < 4000; ++k) {
        const double x = std::sin(2 * M_PI * k / 400.0);
        note_sample_spread(status, Sample{x, k == 1234 ? 1.5 : 0.0, 1.0}, k * 0.25);
    }
    roll_second(status, 1000);
    RunFacts facts;
    facts.measuring = true;
    facts.taken = 4000;
    QCOMPARE(QString::fromStdString(status_text(status, facts)),
             "measuring: 4000 samples taken, 4000 in the last second\n"
             "the logs are up to date\n"
             "X: -1.000 to 1.000 g, mean 0.000 g, RMS 0.707 g\n"
             "Y: 0.000 to 1.500 g, mean 0.000 g, RMS 0.024 g\n"
             "Z: 1.000 to 1.000 g, mean 1.000 g, RMS 0.000 g");
    // 2 mg RMS about a large offset, to a part in a thousand.
    RunStatus offset;
    for (int k = 0; k < 4000; ++k) {
        const double vibration = 0.002 * std::sqrt(2.0) * std::sin(2 * M_PI * k / 400.0);
        note_sample_spread(offset, Sample{1e6 + vibration, 0, 0}, k * 0.25);
    }
    roll_second(offset, 1000);
    QCOMPARE(offset.last.axis[0].mean, 1e6);
    QVERIFY(std::abs(std::sqrt(offset.last.axis[0].squared_deviations / 4000) / 0.002 - 1) < 1e-3);
}

void TestRunStatus::each_state_is_said_data()
{
    QTest::addColumn<bool>("measuring");
    QTest::addColumn<QString>("waiting_for");
    QTest::addColumn<bool>("logs_behind");
    QTest::addColumn<QString>("first_lines");
    QTest::newRow("stopped") << false << "" << false
                             << "stopped: 7 samples taken, 0 in the last second\nthe logs are up to date\n";
    QTest::newRow("measuring, the logs behind") << true << "" << true
                                                << "measuring: 7 samples taken, 0 in the last second\n"
                                                   "the logs are behind: 5 samples wait\n";
    QTest::newRow("waiting for a lost device") << false << "/dev/ttyUSB0" << false
                                               << "waiting for serial port /dev/ttyUSB0: 7 samples taken, 0 in the"
                                                  " last second\nthe logs are up to date\n";
}

void TestRunStatus::each_state_is_said()
{
    QFETCH(bool, measuring);
    QFETCH(QString, waiting_for);
    QFETCH(bool, logs_behind);
    QFETCH(QString, first_lines);
    RunFacts facts;
    facts.measuring = measuring;
    facts.waiting_for = waiting_for.toStdString();
    facts.taken = 7;
    facts.logs_behind = logs_behind;
    facts.logs_waiting = 5;
    QCOMPARE(QString::fromStdString(status_text(RunStatus{}, facts)), first_lines + "no samples in the last second");
}

// A device that stopped sending: its last second is not shown for ever.
void TestRunStatus::a_quiet_second_shows_no_spread()
{
    RunStatus status;
    note_sample_spread(status, Sample{1, 2, 3}, 0);
    roll_second(status, 1000);
    QCOMPARE(status.last.count, 1L);
    roll_second(status, 2500);
    QCOMPARE(status.last.count, 0L);
}

QTEST_GUILESS_MAIN(TestRunStatus)
#include "tst_run_status.moc"
