#include "acquisition/unreadable_lines.h"

#include <QtTest>

class TestUnreadableLines : public QObject {
    Q_OBJECT
private slots:
    void said_at_most_once_a_second_data();
    void said_at_most_once_a_second();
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

QTEST_GUILESS_MAIN(TestUnreadableLines)
#include "tst_unreadable_lines.moc"
