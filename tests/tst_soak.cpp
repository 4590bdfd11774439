// Nothing lost over a long run: the simulated device at 100 lines/s (well
// below what the program takes, on a slow machine too), Stop and Start
// pressed every few seconds. Every line taken while measuring is a whole
// line of the device, echoed and recorded once, in order, under consecutive
// numbers. SOAK_SECONDS sets the length (60 by default; 300 for the long run).
#include "desktop_session.h"

#include <QtTest>

#include <cmath>

namespace {

// The simulated device numbers its lines in the last nine digits of X.
long line_index(const QString& sample)
{
    bool ok = false;
    const double x = sample.section(' ', 0, 0).toDouble(&ok);
    if (!ok || std::fabs(x) >= 1.0)
        return -1;
    return long(std::llround(std::fabs(x) * 1e12) % 1000000000);
}

}

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void nothing_lost_across_stop_and_start();
};

void TestSoak::nothing_lost_across_stop_and_start()
{
    const int seconds = qEnvironmentVariableIsSet("SOAK_SECONDS") ? qEnvironmentVariableIntValue("SOAK_SECONDS") : 60;
    QTemporaryDir dir;
    QProcess sim;
    const QString port = start_sim(sim, {"--rate", "100"});
    QVERIFY(!port.isEmpty());

    Program app;
    start_program(app, dir.path(), port.toLocal8Bit() + "\n115200\n");
    // The device side is the simulator's: wait for the window alone, and
    // press Start again should the first press come before the buttons.
    QVERIFY(wait_for_window(app));
    QElapsedTimer clock;
    clock.start();
    QVector<int> segment_starts;
    while (clock.elapsed() < seconds * 1000) {
        const int before = int(samples(app).size());
        QElapsedTimer pressing;
        pressing.start();
        do {
            click_start(app);
            QElapsedTimer waiting;
            waiting.start();
            while (samples(app).size() == before && waiting.elapsed() < 3000)
                QTest::qWait(20);
        } while (samples(app).size() == before && pressing.elapsed() < deadline_ms);
        if (samples(app).size() == before && qEnvironmentVariableIsSet("SOAK_SHOT"))
            QProcess::execute("import", {"-window", "root", qEnvironmentVariable("SOAK_SHOT")});
        QVERIFY2(samples(app).size() > before, qPrintable(QString("Start took no effect (state %1, exit %2, status %3): ").arg(app.process.state()).arg(app.process.exitCode()).arg(app.process.exitStatus()) + QString::fromLocal8Bit(app.out.right(300) + app.err) + QString::fromLocal8Bit(sim.readAllStandardError())));
        segment_starts << before;
        QTest::qWait(2000);
        click_stop(app);
        QVERIFY(wait_for_quiet_echo(app, 1000));
    }
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    // A disk slowed by the rest of the machine (a sync that takes over a
    // second) is said as the logs falling behind, then catching up, and the
    // end waits for them: true reports of the disk, not a loss, which the
    // check of the logs below would show. Anything else is a fault.
    QStringList said = messages(app);
    said.removeIf([](const QString& line) {
        return line.startsWith("the logs fall behind: ") || line == "the logs have caught up"
            || (line.startsWith("writing ") && line.endsWith(" samples to the logs before ending"));
    });
    QVERIFY2(said.isEmpty(), qPrintable(said.join(" | ")));
    sim.terminate();
    sim.waitForFinished(deadline_ms);

    const QStringList echo = samples(app);
    segment_starts << int(echo.size());
    long previous = -1;
    long taken = 0;
    for (int s = 0; s + 1 < segment_starts.size(); ++s) {
        // A segment's first line is a whole line too, later than any before.
        for (int i = segment_starts[s]; i < segment_starts[s + 1]; ++i) {
            const long index = line_index(echo[i]);
            const double z = echo[i].section(' ', 2, 2).toDouble();
            QVERIFY2(index >= 0 && z > 0.5 && z < 1.5, qPrintable(QString("sample %1 is no whole line: %2").arg(i + 1).arg(echo[i])));
            if (i > segment_starts[s])
                QVERIFY2(index == previous + 1, qPrintable(QString("sample %1: line %2 after line %3").arg(i + 1).arg(index).arg(previous)));
            else
                QVERIFY2(index > previous, qPrintable(QString("sample %1 went back to line %2").arg(i + 1).arg(index)));
            previous = index;
            ++taken;
        }
    }
    qInfo("%lld segments, %ld lines checked in %d s", qlonglong(segment_starts.size() - 1), taken, seconds);
    check_logs_match_echo(app, dir.path());
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
