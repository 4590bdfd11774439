// The device firmware's conversion of the ADXL357's data bytes to g, and
// its register values, checked on the host.
#include "adxl357.h"
#include "exact_g.h"

#include <QtTest>

#include <cstdio>
#include <string>


// Qt Test runs each private slot as a test, and a slot ending in _data first builds the rows its
// partner then fetches by column name. Between them the tests follow three data bytes to a signed
// 20-bit count, a count to decimal text, and a nine-byte burst to a finished line. Expected values
// are written out by hand, except in the last test, which takes them from exact_g. No test leaves
// state for another.
Q_DECLARE_METATYPE(adxl357::Range)

class TestAdxl357 : public QObject {
    Q_OBJECT
private slots:
    void axis_data();
    void axis();
    void burst_is_x_then_y_then_z();
    void output_data_rates_data();
    void output_data_rates();
    void registers_keep_the_bits_they_do_not_set();
    void ids();
    void values_print_data();
    void values_print();
    void every_count_prints_its_exact_value_rounded();
};

void TestAdxl357::axis_data()
{
    QTest::addColumn<adxl357::Range>("range");
    QTest::addColumn<QByteArray>("bytes");  // DATA3, DATA2, DATA1
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("counts_per_g");

    const struct { adxl357::Range range; const char* name; int lsb_per_g; } ranges[] = {
        {adxl357::range_10g, "10 g", 51200}, {adxl357::range_20g, "20 g", 25600}, {adxl357::range_40g, "40 g", 12800}};
    for (const auto& r : ranges) {
        auto row = [&](const char* what, const char* bytes, int raw) {
            // The length of 3 has to be given because the data holds zero bytes: taken as a C
            // string, "\x00\x00\x10" would come out empty.
            QTest::addRow("%s, %s", r.name, what) << r.range << QByteArray(bytes, 3) << raw << r.lsb_per_g;
        };
        row("zero", "\x00\x00\x00", 0);
        row("+1 LSB", "\x00\x00\x10", 1);
        // The count is the top 20 bits in two's complement: 0xfffff0 shifted right by four is
        // 0xfffff, and less 0x100000 that is -1.
        row("-1 LSB", "\xff\xff\xf0", -1);
        row("full scale positive", "\x7f\xff\xf0", 524287);
        row("full scale negative", "\x80\x00\x00", -524288);
        row("low bits of DATA1 are not data", "\x00\x00\x1f", 1);
        // 0x0c8000 shifted right by four is 0xc800, which is 51200. The row runs at all three
        // ranges with the same count, since raw_value takes no range; at 20 g it would stand for 2
        // g.
        row("1 g at +-10 g", "\x0c\x80\x00", 51200);
    }
}

void TestAdxl357::axis()
{
    QFETCH(adxl357::Range, range);
    QFETCH(QByteArray, bytes);
    QFETCH(int, raw);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    QCOMPARE(adxl357::raw_value(b[0], b[1], b[2]), int32_t(raw));
    QFETCH(int, counts_per_g);
    QCOMPARE(adxl357::sensitivity(range), int32_t(counts_per_g));

    // What the simulated device sends for it reads back the same.
    uint8_t back[3];
    adxl357::raw_to_bytes(raw, back);
    // Counts are compared, not bytes: the low four bits of 0x1f are lost in decoding, so that row
    // has no way back to its own bytes.
    QCOMPARE(adxl357::raw_value(back[0], back[1], back[2]), int32_t(raw));
}

void TestAdxl357::burst_is_x_then_y_then_z()
{
    // X = +1 g, Y = -1 LSB, Z = -2 g at +-10 g.
    const uint8_t data[adxl357::DATA_BYTES] = {0x0c, 0x80, 0x00, 0xff, 0xff, 0xf0, 0xe7, 0x00, 0x00};
    char line[adxl357::MAX_LINE_CHARS];
    const uint8_t length = adxl357::format_line(data, adxl357::range_10g, line);
    QCOMPARE(QByteArray(line, length), QByteArray("1.000000 -0.000020 -2.000000\r\n"));
}

void TestAdxl357::output_data_rates_data()
{
    QTest::addColumn<float>("hz");
    QTest::addColumn<int>("code");
    // The index is the expected code, each rate being 4000 / 2^code. The last two are rounded,
    // 7.8125 to 7.813 and 3.90625 to 3.906, so odr_code has to accept them in that form.
    const float rates[] = {4000, 2000, 1000, 500, 250, 125, 62.5, 31.25, 15.625, 7.813f, 3.906f};
    for (int code = 0; code <= 10; ++code)
        QTest::addRow("%g Hz", double(rates[code])) << rates[code] << code;
    QTest::newRow("100 Hz is not a rate of the part") << 100.0f << -1;
    QTest::newRow("8000 Hz neither") << 8000.0f << -1;
    QTest::newRow("nor 1.953 Hz") << 1.953f << -1;
}

void TestAdxl357::output_data_rates()
{
    QFETCH(float, hz);
    QFETCH(int, code);
    QCOMPARE(adxl357::odr_code(hz), code);
}

void TestAdxl357::registers_keep_the_bits_they_do_not_set()
{
    QCOMPARE(adxl357::range_register(0x81, adxl357::range_40g), uint8_t(0x83));
    QCOMPARE(adxl357::range_register(0xff, adxl357::range_10g), uint8_t(0xfd));
    QCOMPARE(adxl357::filter_register(0x30, 5), uint8_t(0x35));
    // The old low four bits must be cleared first: merely or-ing 5 into 0x0a would give 0x0f.
    QCOMPARE(adxl357::filter_register(0x0a, 5), uint8_t(0x05));
}

void TestAdxl357::ids()
{
    const uint8_t part[3] = {0xad, 0x1d, 0xed};
    // Only the last byte differs, so a check that stopped after two bytes would fail here.
    const uint8_t other[3] = {0xad, 0x1d, 0xec};  // not an ADXL357
    const uint8_t nothing[3] = {0xff, 0xff, 0xff};  // no answer on the bus
    QVERIFY(adxl357::ids_match(part));
    QVERIFY(!adxl357::ids_match(other));
    QVERIFY(!adxl357::ids_match(nothing));
}

void TestAdxl357::values_print_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("text");
    const int g10 = adxl357::range_10g, g20 = adxl357::range_20g, g40 = adxl357::range_40g;
    QTest::newRow("zero") << 0 << g10 << "0.000000";
    QTest::newRow("one LSB is 19.53125 micro-g") << 1 << g10 << "0.000020";
    QTest::newRow("minus one LSB") << -1 << g10 << "-0.000020";
    // 16 counts are 16 * 19.53125 = 312.5 micro-g, exactly halfway, and go to the even 312; 48
    // counts are 937.5 and go to 938. Rounding halves up would break only the first of these two
    // rows.
    QTest::newRow("a tie rounds to even, down") << 16 << g10 << "0.000312";
    QTest::newRow("a tie rounds to even, up") << 48 << g10 << "0.000938";
    QTest::newRow("1 g") << 51200 << g10 << "1.000000";
    QTest::newRow("-1 g") << -51200 << g10 << "-1.000000";
    QTest::newRow("full scale at 10 g") << 524287 << g10 << "10.239980";
    QTest::newRow("negative full scale at 10 g") << -524288 << g10 << "-10.240000";
    QTest::newRow("one LSB at 20 g") << 1 << g20 << "0.000039";
    QTest::newRow("full scale at 20 g") << 524287 << g20 << "20.479961";
    QTest::newRow("negative full scale at 40 g, the longest") << -524288 << g40 << "-40.960000";
    QTest::newRow("full scale at 40 g") << 524287 << g40 << "40.959922";
}

void TestAdxl357::values_print()
{
    QFETCH(int, raw);
    QFETCH(int, range);
    QFETCH(QString, text);
    char out[adxl357::MAX_VALUE_CHARS];
    const uint8_t length = adxl357::format_g(raw, adxl357::Range(range), out);
    QVERIFY(length <= adxl357::MAX_VALUE_CHARS);
    QCOMPARE(QString::fromLatin1(out, length), text);
}

// Every count of every range against the exact value, raw / LSB-per-g,
// worked out another way: in 64 bits, divided by the sensitivity.
void TestAdxl357::every_count_prints_its_exact_value_rounded()
{
    char out[adxl357::MAX_VALUE_CHARS];
    for (int range : {int(adxl357::range_10g), int(adxl357::range_20g), int(adxl357::range_40g)}) {
        const long long lsb = adxl357::sensitivity(adxl357::Range(range));
        for (long long raw = -524288; raw <= 524287; ++raw) {
            const std::string expected = exact_g(raw, lsb);
            const uint8_t length = adxl357::format_g(int32_t(raw), adxl357::Range(range), out);
            // QFAIL leaves the function, so the first wrong count of some three million ends the
            // test, and the message is built only then.
            if (std::string(out, length) != expected)
                QFAIL(qPrintable(QString("count %1 at range %2: %3, not %4")
                                     .arg(raw).arg(range).arg(QString::fromLatin1(out, length))
                                     .arg(QString::fromStdString(expected))));
        }
    }
}

QTEST_GUILESS_MAIN(TestAdxl357)
#include "tst_adxl357.moc"
