// The device firmware, compiled for an Arduino Uno, on the simulated board
// with the simulated ADXL357: each run a few simulated seconds as fast as the
// host goes, the lines it sent checked against every reading the part made.
#include "board_readings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int deadline_ms = 120000;
const char* const not_found_i2c =
    "ADXL357 not found at I2C address 0x1D: check VDD, GND, SDA, SCL and ASEL; trying again every second";

// What accel-board says of a run in its last line.
struct Report {
    QString text;
    double seconds = 0;
    long long made = -1, read_whole = -1, missed = -1, torn = -1, read_again = -1, lines_sent = -1;
};

struct BoardRun {
    Report report;
    QStringList lines;  // what came on the port, each ended by CR LF
    QByteArray unended; // after the last line end
    std::vector<Reading> readings;
};

Report parse_report(const QString& text)
{
    Report report;
    report.text = text;
    static const QRegularExpression pattern(
        "([0-9.]+) simulated seconds.*readings made (\\d+), read whole (\\d+), missed (\\d+), torn (\\d+), "
        "read again (\\d+); lines sent (\\d+)");
    const QRegularExpressionMatch match = pattern.match(text);
    if (match.hasMatch()) {
        report.seconds = match.captured(1).toDouble();
        report.made = match.captured(2).toLongLong();
        report.read_whole = match.captured(3).toLongLong();
        report.missed = match.captured(4).toLongLong();
        report.torn = match.captured(5).toLongLong();
        report.read_again = match.captured(6).toLongLong();
        report.lines_sent = match.captured(7).toLongLong();
    }
    return report;
}

// Runs accel-board on `firmware` (a folder of FIRMWARE_DIR) for `seconds`
// of simulated time, reading its port as accel-plot would until every line
// it sent is in.
bool run_board(const QString& firmware, const QStringList& arguments, double seconds, BoardRun& run)
{
    QTemporaryDir dir;
    const QString elf = qEnvironmentVariable("FIRMWARE_DIR") + "/" + firmware + "/adxl357_serial.ino.elf";
    if (!QFile::exists(elf)) {
        qWarning("no firmware at %s", qPrintable(elf));
        return false;
    }
    QProcess board;
    board.start(qEnvironmentVariable("ACCEL_BOARD"),
                QStringList{"--firmware", elf, "--fast", "--seconds", QString::number(seconds), "--readings",
                            dir.filePath("readings.txt")}
                    + arguments);
    QElapsedTimer clock;
    clock.start();
    while (!board.canReadLine() && clock.elapsed() < deadline_ms && board.state() != QProcess::NotRunning)
        board.waitForReadyRead(100);
    const QByteArray path = board.readLine().trimmed();
    const int port = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (port < 0) {
        qWarning("cannot open the board's port %s", path.constData());
        return false;
    }
    termios tio{};
    tcgetattr(port, &tio);
    cfmakeraw(&tio);
    tcsetattr(port, TCSANOW, &tio);

    QByteArray received;
    QByteArray said;
    while (clock.elapsed() < deadline_ms) {
        pollfd p{port, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
            char bytes[65536];
            const ssize_t n = ::read(port, bytes, sizeof bytes);
            if (n > 0)
                received.append(bytes, int(n));
        }
        board.waitForReadyRead(0);
        said += board.readAllStandardError();
        if (said.contains("lines sent") && said.endsWith('\n')) {
            run.report = parse_report(QString::fromUtf8(said).trimmed().split('\n').last());
            if (received.count('\n') >= run.report.lines_sent)
                break;
        }
        if (board.state() == QProcess::NotRunning)
            break;
    }
    ::close(port);
    board.waitForFinished(deadline_ms);
    const int last_end = int(received.lastIndexOf("\r\n"));
    run.unended = received.mid(last_end + 2);
    run.lines = QString::fromLatin1(received.left(last_end)).split("\r\n");
    if (last_end < 0)
        run.lines.clear();
    run.readings = read_readings(dir.filePath("readings.txt"));
    qInfo("%s", qPrintable(run.report.text));
    return run.report.made >= 0 && board.exitStatus() == QProcess::NormalExit && board.exitCode() == 0;
}

// Readings the part made from `from` to `to` simulated seconds.
int made_between(const std::vector<Reading>& readings, double from, double to)
{
    int count = 0;
    for (const Reading& reading : readings)
        count += reading.seconds >= from && reading.seconds < to;
    return count;
}

enum class Expect { every_reading, not_found, lost_and_back, bus_held };

}

Q_DECLARE_METATYPE(Expect)

class TestBoard : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
};

void TestBoard::runs_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("rate");
    QTest::addColumn<Expect>("expect");
    QTest::newRow("I2C at 0x1D, 115200 baud, 125 Hz") << "i2c_125" << QStringList() << 3.0 << 125 << Expect::every_reading;
    QTest::newRow("I2C at 0x53, 115200 baud, 125 Hz")
        << "i2c_0x53_125" << QStringList{"--i2c-address", "0x53"} << 3.0 << 125 << Expect::every_reading;
    QTest::newRow("I2C, 1 Mbaud, 1000 Hz") << "i2c_1000" << QStringList() << 3.0 << 1000 << Expect::every_reading;
    QTest::newRow("SPI, 2 Mbaud, 4000 Hz") << "spi_4000" << QStringList{"--spi"} << 3.0 << 4000 << Expect::every_reading;
    QTest::newRow("I2C, no part") << "i2c_125" << QStringList{"--no-part"} << 3.5 << 0 << Expect::not_found;
    QTest::newRow("I2C, part lost after 1 s, back after 2 s")
        << "i2c_125" << QStringList{"--part-gone", "1", "--part-back", "2"} << 4.0 << 125 << Expect::lost_and_back;
    QTest::newRow("SPI, part lost after 1 s, back after 2 s")
        << "spi_4000" << QStringList{"--spi", "--part-gone", "1", "--part-back", "2"} << 4.5 << 4000
        << Expect::lost_and_back;
    // Used to send 4,868 lines of "-0.000020 -0.000020 -0.000020" a run: a
    // STATUS of 0xFF has DATA_RDY set.
    QTest::newRow("SPI, part lost after 1 s with MISO pulled high, back after 2 s")
        << "spi_4000" << QStringList{"--spi", "--part-gone", "1", "--part-back", "2", "--miso", "high"} << 4.5 << 4000
        << Expect::lost_and_back;
    // Used to hang the board for good inside the core's I2C driver: not a
    // line after the first second.
    QTest::newRow("I2C, the bus held from 1 s to 2 s")
        << "i2c_125" << QStringList{"--bus-stuck", "1", "--bus-free", "2"} << 4.0 << 125 << Expect::bus_held;
}

void TestBoard::runs()
{
    QFETCH(QString, firmware);
    QFETCH(QStringList, arguments);
    QFETCH(double, seconds);
    QFETCH(int, rate);
    QFETCH(Expect, expect);
    BoardRun run;
    QVERIFY2(run_board(firmware, arguments, seconds, run), qPrintable(run.report.text));
    const Report& report = run.report;
    QCOMPARE(report.lines_sent, qsizetype(run.lines.size()));
    // The time can run out in the middle of a line.
    const QString unended = QString::fromLatin1(run.unended);

    if (expect == Expect::not_found) {
        QCOMPARE(report.made, 0LL);
        QVERIFY2(run.lines.size() >= 3 && run.lines.size() <= 4, qPrintable(run.lines.join('|')));
        for (const QString& line : run.lines)
            QCOMPARE(line, QString(not_found_i2c));
        QVERIFY(QString(not_found_i2c).startsWith(unended));
        return;
    }

    QCOMPARE(report.torn, 0LL);
    QCOMPARE(report.read_again, 0LL);
    QCOMPARE(qsizetype(report.made), qsizetype(run.readings.size()));
    // The part's own rate, in simulated time: one period between readings,
    // but for the time a loose wire took them away.
    const long long period = static_cast<long long>(board_hz) / rate;
    int gaps = 0;
    for (std::size_t k = 1; k < run.readings.size(); ++k) {
        const long long between = run.readings[k].cycle - run.readings[k - 1].cycle;
        if (between != period) {
            ++gaps;
            QVERIFY2(expect == Expect::bus_held || between >= static_cast<long long>(board_hz),
                     qPrintable(QString::number(between)));
        }
    }
    // A held bus leaves the part measuring; started again once the bus is
    // free, it makes its next reading at a time of its own: one odd gap.
    if (expect == Expect::bus_held)
        QVERIFY(gaps <= 1);
    else
        QCOMPARE(gaps, expect == Expect::lost_and_back ? 1 : 0);
    if (expect == Expect::every_reading) {
        QCOMPARE(report.missed, 0LL);
        QVERIFY2(report.read_whole >= report.made - 1, qPrintable(report.text));
        // Each line is the next reading, in exact digits; only the last one
        // or two can still be on their way when the time is up.
        QVERIFY2(run.lines.size() >= qsizetype(run.readings.size()) - 2, qPrintable(report.text));
        for (qsizetype k = 0; k < run.lines.size(); ++k) {
            if (run.lines[k] != expected_line(run.readings[std::size_t(k)]))
                QFAIL(qPrintable(QString("line %1 is \"%2\", reading %1 was \"%3\"")
                                     .arg(k).arg(run.lines[k], expected_line(run.readings[std::size_t(k)]))));
        }
        QCOMPARE(made_between(run.readings, 1.0, 2.0), rate);
        if (!unended.isEmpty())
            QVERIFY(expected_line(run.readings[std::size_t(run.lines.size())]).startsWith(unended));
        return;
    }

    // Lost and back, or the bus held: the readings stop and start again, and
    // nothing but readings comes in between. Every line is a reading, in
    // order; only the reading in hand when the wire came loose may be
    // missing, or those made while the bus was held.
    if (expect == Expect::lost_and_back)
        QVERIFY2(report.missed <= 1, qPrintable(report.text));
    std::size_t next = 0;
    int skipped = 0;
    for (const QString& line : run.lines) {
        while (next < run.readings.size() && line != expected_line(run.readings[next])) {
            ++next;
            ++skipped;
        }
        if (next == run.readings.size())
            QFAIL(qPrintable(QString("\"%1\" is not one of the part's readings, in order").arg(line)));
        ++next;
    }
    if (expect == Expect::bus_held) {
        // What the part made while the bus was held was never read; after,
        // the board reads again: lines of readings made past 2.5 s.
        QVERIFY2(skipped <= rate + 10, qPrintable(QString::number(skipped)));
        const std::size_t after = std::size_t(made_between(run.readings, 0, 2.5));
        QVERIFY2(next > after + std::size_t(rate), qPrintable(QString("%1 lines").arg(run.lines.size())));
        return;
    }
    QVERIFY2(skipped <= 1, qPrintable(QString::number(skipped)));
    QCOMPARE(made_between(run.readings, 1.0, 2.0), 0);
    QVERIFY(made_between(run.readings, 2.0, seconds) > 0);
    QVERIFY(run.lines.size() >= qsizetype(run.readings.size()) - 3);
    if (!unended.isEmpty())
        QVERIFY(next < run.readings.size() && expected_line(run.readings[next]).startsWith(unended));
}

QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
