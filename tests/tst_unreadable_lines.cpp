#include "acquisition/unreadable_lines.h"

#include <QtTest>

class TestUnreadableLines : public QObject {
    Q_OBJECT
private slots:
    void said_at_most_once_a_second_data();
    void said_at_most_once_a_second();
    void the_likely_cause_when_most_lines_are_not_readings_data();
    void the_likely_cause_when_most_lines_are_not_readings();
};

void TestUnreadableLines::said_at_most_once_a_second_data()
{
    // Lines as "time in ms|text", one line of the device each; what is said.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("readings are never said") << QStringList{"0|1 2 3"} << QStringList{};
    QTest::newRow("a board's text once a second: said once")
        << QStringList{"0|sensor missing", "1000|sensor missing", "2000|sensor missing", "9000|sensor missing"}
        << QStringList{"1: sensor missing"};
    QTest::newRow("another text within the second: not said")
        << QStringList{"0|a b", "500|c d", "1200|c d"} << QStringList{"1: a b", "3: c d"};
    QTest::newRow("a text said again after another")
        << QStringList{"0|a b", "1500|c d", "3000|a b"} << QStringList{"1: a b", "2: c d", "3: a b"};
    QTest::newRow("an empty line") << QStringList{"0|"} << QStringList{"1: an empty line"};
    // Used to be said once a run: a board's "sensor not found" that came back
    // after hours of readings went unsaid.
    QTest::newRow("a text back after readings is said again")
        << QStringList{"0|x y", "100|1 2 3", "1500|x y", "1600|1 2 3", "2000|x y", "3000|x y", "4500|x y"}
        << QStringList{"1: x y", "3: x y", "6: x y"};
    QTest::newRow("a text back after readings, still once a second")
        << QStringList{"0|x y", "100|1 2 3", "500|x y", "1200|x y"} << QStringList{"1: x y", "4: x y"};
}

void TestUnreadableLines::said_at_most_once_a_second()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, said);
    UnreadableLines state;
    QStringList got;
    long long number = 0;
    for (const QString& entry : lines) {
        const double now = entry.section('|', 0, 0).toDouble();
        const std::string line = entry.section('|', 1).toStdString() + "\r\n";
        const DeviceLine parsed = read_device_line(line);
        if (auto message = unreadable_line_message(state, parsed, line, ++number, now))
            got << QString::fromStdString(*message).remove("device line ").replace(" is not a reading", "");
    }
    QCOMPARE(got, said);
}

void TestUnreadableLines::the_likely_cause_when_most_lines_are_not_readings_data()
{
    QTest::addColumn<int>("noise_in_ten");  // lines of noise among every ten, the rest readings
    QTest::addColumn<QString>("second_said");
    QTest::newRow("a wrong baud rate: nine in ten are noise")
        << 9 << "device line 101 is not a reading: ~x? (90 of the last 100 lines were not readings: a wrong baud"
                " rate, or a device that sends something else?)";
    QTest::newRow("half are noise: not most") << 5 << "device line 101 is not a reading: ~x?";
    QTest::newRow("a board's text now and then") << 1 << "device line 101 is not a reading: ~x?";
}

// A device at the wrong baud rate: 1454 of 1569 lines were the zero sample
// in a trial, said once a second with no hint of why.
void TestUnreadableLines::the_likely_cause_when_most_lines_are_not_readings()
{
    QFETCH(int, noise_in_ten);
    QFETCH(QString, second_said);
    UnreadableLines state;
    QStringList got;
    // 200 lines at 100 a second; a message can come at line 1 and line 101.
    for (long long number = 1; number <= 200; ++number) {
        const bool noise = (number - 1) % 10 < noise_in_ten;
        const std::string line = noise ? "~x\x01\r\n" : "1 2 3\r\n";
        const DeviceLine parsed = read_device_line(line);
        if (auto message = unreadable_line_message(state, parsed, line, number, double(number - 1) * 10))
            got << QString::fromStdString(*message);
    }
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0], "device line 1 is not a reading: ~x?");  // too few lines yet to tell
    QCOMPARE(got[1], second_said);
}

QTEST_GUILESS_MAIN(TestUnreadableLines)
#include "tst_unreadable_lines.moc"
