/*
 * Checks that format_value writes a double as short text that parses back to the same bits. A
 * table pins the exact text around the points where the layout changes. A long random run then
 * sends values through format_value and parse_sample_line, so a change on either side can fail it.
 * The last test checks that echo_line writes a whole Sample in the same number format.
 */
#include "acquisition/parse_sample_line.h"
#include "console/echo_line.h"
#include "run_files/format_value.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

class TestFormatValue : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void random_doubles_read_back_exactly();
    void echo_line_holds_x_y_z();
};

// Apart from zero, plain notation covers magnitudes from 1e-4 up to but not including 1e16, and a
// whole number there gets ".0". Outside that range the exponent has a sign and at least two
// digits, as in 1e-05.
void TestFormatValue::formats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("one") << 1.0 << "1.0";
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("negative") << -1.25 << "-1.25";
    QTest::newRow("shortest, not exact decimal") << 0.1 << "0.1";
    QTest::newRow("sum that is not 0.3") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("whole number") << 123.0 << "123.0";
    QTest::newRow("lower border of plain, 1e-4") << 1e-4 << "0.0001";
    QTest::newRow("just under 1e-4") << 9.9e-5 << "9.9e-05";
    QTest::newRow("1e-5") << 1e-5 << "1e-05";
    QTest::newRow("negative small") << -1.5e-7 << "-1.5e-07";
    QTest::newRow("below 1e16 stays plain") << 1e15 << "1000000000000000.0";
    // Doubles of this size are 2 apart, so this is the last one below 1e16.
    QTest::newRow("largest plain with digits") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("upper border, 1e16") << 1e16 << "1e+16";
    QTest::newRow("above 1e16 with digits") << 1.2345678901234568e16 << "1.2345678901234568e+16";
    QTest::newRow("three-digit exponent") << 1e100 << "1e+100";
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "5e-324";
    QTest::newRow("acceleration reading") << 0.981234 << "0.981234";
}

void TestFormatValue::formats()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(format_value(value)), text);
}

void TestFormatValue::random_doubles_read_back_exactly()
{
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> reading(-4.0, 4.0);
    for (int i = 0; i < 200000; ++i) {
        double value;
        if (i % 2 == 0) {
            value = reading(random);
        } else {
            // Any finite bit pattern, to reach every exponent.
            std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value))
                continue;
        }
        const std::string text = format_value(value);
        // The parser is given a full line, so two zeros fill y and z; only x is checked.
        const std::string line = text + " 0 0\n";
        const Sample back = parse_sample_line(line.data(), line.size());
        // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
        if (std::memcmp(&back.x, &value, sizeof value) != 0)
            QFAIL(qPrintable(QString("%1 came back as %2").arg(QString::fromStdString(text)).arg(back.x, 0, 'g', 17)));
    }
}

void TestFormatValue::echo_line_holds_x_y_z()
{
    QCOMPARE(QString::fromStdString(echo_line(Sample{0.5, -0.0, 1e-05})), "0.5 -0.0 1e-05\n");
}

QTEST_GUILESS_MAIN(TestFormatValue)
#include "tst_format_value.moc"
