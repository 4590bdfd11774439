// The device firmware on the simulated board at the wall clock's pace, read
// by the real program in a real window: its logs hold every reading the part
// made, in order, in the digits the firmware sent.
#include "board_readings.h"
#include "desktop_session.h"

#include <QFile>
#include <QtTest>

#include <array>
#include <string>
#include <vector>

class TestBoardEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void every_reading_reaches_the_logs_data();
    void every_reading_reaches_the_logs();
};

void TestBoardEndToEnd::every_reading_reaches_the_logs_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("baud");
    QTest::newRow("I2C, 115200 baud, 125 Hz") << "i2c_125" << QStringList() << QByteArray("115200");
    // A ninth of what the program takes; the board's simulation runs some
    // four times faster than the wall clock here, and if a loaded machine
    // holds it back, simulated time waits with it.
    QTest::newRow("SPI, 2 Mbaud, 4000 Hz") << "spi_4000" << QStringList{"--spi"} << QByteArray("2000000");
}

void TestBoardEndToEnd::every_reading_reaches_the_logs()
{
    QFETCH(QString, firmware);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, baud);
    QTemporaryDir dir;
    const QString readings_path = dir.filePath("readings.txt");
    const QString elf = qEnvironmentVariable("FIRMWARE_DIR") + "/" + firmware + "/adxl357_serial.ino.elf";
    QVERIFY2(QFile::exists(elf), qPrintable(elf));
    QProcess board;
    board.start(qEnvironmentVariable("ACCEL_BOARD"),
                QStringList{"--firmware", elf, "--seconds", "4", "--readings", readings_path} + arguments);
    QVERIFY(wait_until([&] { return board.canReadLine(); }));
    const QString port = QString::fromLocal8Bit(board.readLine().trimmed());

    Program app;
    start_program(app, dir.path(), port.toLocal8Bit() + "\n" + baud + "\n");
    // The board starts once the port is open, after which the buttons are
    // in place.
    QByteArray said;
    QVERIFY(wait_until([&] {
        said += board.readAllStandardError();
        return said.contains("the board starts");
    }));
    QVERIFY(wait_for_window(app));
    click_start(app);
    // The board runs its four simulated seconds; every line it sent is in.
    QVERIFY(wait_until([&] {
        said += board.readAllStandardError();
        return said.contains("lines sent");
    }, 60000));
    qInfo("%s", said.trimmed().split('\n').last().constData());
    // The echo and the logs hold each value as the shortest text that reads
    // back as the same number: the number the firmware's digits say.
    const auto values_of = [](const QString& sample) {
        const QStringList fields = sample.split(' ');
        return std::array<double, 3>{fields.value(0).toDouble(), fields.value(1).toDouble(), fields.value(2).toDouble()};
    };
    std::vector<std::array<double, 3>> expected;
    for (const Reading& reading : read_readings(readings_path))
        expected.push_back(values_of(expected_line(reading)));
    // The board counts whole lines; with none of the part's readings missed
    // the last of them is reading number sent - 1.
    const long long sent = said.mid(said.indexOf("lines sent ") + 11).split(' ').first().toLongLong();
    QVERIFY(sent > 100 && std::size_t(sent) <= expected.size());
    const std::array<double, 3> last = expected[std::size_t(sent) - 1];
    QVERIFY(wait_until([&] {
        const QStringList taken = samples(app);
        return !taken.isEmpty() && values_of(taken.last()) == last;
    }));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());
    check_logs_match_echo(app, dir.path());
    QVERIFY(board.waitForFinished(deadline_ms));

    // Start was clicked once the board ran: its first readings came before.
    const QStringList echoed = samples(app);
    QVERIFY(echoed.size() >= 100);
    std::size_t first = 0;
    while (first < expected.size() && expected[first] != values_of(echoed.first()))
        ++first;
    QVERIFY2(first < expected.size(), qPrintable(echoed.first()));
    QVERIFY(std::size_t(echoed.size()) <= expected.size() - first);
    qInfo("%d samples, readings %d to %d", int(echoed.size()), int(first), int(first) + int(echoed.size()) - 1);
    for (qsizetype k = 0; k < echoed.size(); ++k) {
        if (values_of(echoed[k]) != expected[first + std::size_t(k)])
            QFAIL(qPrintable(QString("sample %1 is \"%2\", not reading %3").arg(k).arg(echoed[k]).arg(first + std::size_t(k))));
    }
}

QTEST_MAIN(TestBoardEndToEnd)
#include "tst_board_end_to_end.moc"
