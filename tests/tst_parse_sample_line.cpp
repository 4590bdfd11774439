/*
 * Feeds raw lines to parse_sample_line and checks the Sample that comes back. A line is first
 * judged by its number of tokens: other than three gives zero_sample, even if one of them is a
 * word. With three, each must be a plain decimal number within the range of a double, or the whole
 * sample becomes ramp_sample. The rows of parses_data carry the bytes and the expected sample to
 * parses, which compares the fields one by one.
 */
#include "acquisition/parse_sample_line.h"

#include <QtTest>

// Lets a Sample be kept in a QVariant, which the expected column and QFETCH need.
Q_DECLARE_METATYPE(Sample)

class TestParseSampleLine : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
};

void TestParseSampleLine::parses_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Sample>("expected");

    const Sample reading{0.01, -0.02, 0.98};
    QTest::newRow("three numbers, blanks, LF") << QByteArray("0.01 -0.02 0.98\n") << reading;
    QTest::newRow("CR LF ended") << QByteArray("0.01 -0.02 0.98\r\n") << reading;
    QTest::newRow("tabs and runs of blanks") << QByteArray("\t 0.01\t\t-0.02   0.98 \n") << reading;
    QTest::newRow("no line end") << QByteArray("0.01 -0.02 0.98") << reading;
    QTest::newRow("vertical tab and form feed") << QByteArray("0.01\v-0.02\f0.98\n") << reading;
    QTest::newRow("plus sign, bare point, trailing point, exponent")
        << QByteArray("+1.5 .25 3.\n") << Sample{1.5, 0.25, 3.0};
    QTest::newRow("exponents") << QByteArray("1e-3 -2.5E+1 7e0\n") << Sample{0.001, -25.0, 7.0};
    QTest::newRow("negative zero keeps its sign") << QByteArray("-0 0 -0.0\n") << Sample{-0.0, 0.0, -0.0};
    // Below the smallest normal double, about 2.2e-308, but still held as a subnormal, so it is
    // kept; 1e-400, in a row further down, is too small even for that and is refused.
    QTest::newRow("subnormal value") << QByteArray("1e-310 0 0\n") << Sample{1e-310, 0, 0};

    QTest::newRow("no bytes") << QByteArray() << zero_sample;
    QTest::newRow("only a line feed") << QByteArray("\n") << zero_sample;
    QTest::newRow("only white space") << QByteArray(" \t\r\n") << zero_sample;
    QTest::newRow("two numbers") << QByteArray("0.1 0.2\n") << zero_sample;
    QTest::newRow("four numbers") << QByteArray("0.1 0.2 0.3 0.4\n") << zero_sample;
    QTest::newRow("four tokens, one a word") << QByteArray("a 0.2 0.3 0.4\n") << zero_sample;

    QTest::newRow("number, word, number: whole sample replaced")
        << QByteArray("0.5 abc 0.7\n") << ramp_sample;
    QTest::newRow("number with trailing junk") << QByteArray("0.5 0.6 0.7x\n") << ramp_sample;
    QTest::newRow("comma as decimal point") << QByteArray("0,5 0.6 0.7\n") << ramp_sample;
    QTest::newRow("lone sign") << QByteArray("- 0.6 0.7\n") << ramp_sample;
    QTest::newRow("lone point") << QByteArray(". 0.6 0.7\n") << ramp_sample;
    QTest::newRow("exponent without digits") << QByteArray("1e 0.6 0.7\n") << ramp_sample;
    QTest::newRow("two signs") << QByteArray("+-1 0.6 0.7\n") << ramp_sample;
    QTest::newRow("hexadecimal") << QByteArray("0x10 0.6 0.7\n") << ramp_sample;
    QTest::newRow("infinity word") << QByteArray("inf 0.6 0.7\n") << ramp_sample;
    QTest::newRow("not-a-number word") << QByteArray("0.5 nan 0.7\n") << ramp_sample;
    QTest::newRow("overflow past the double range") << QByteArray("1e400 0.6 0.7\n") << ramp_sample;
    QTest::newRow("underflow past the double range") << QByteArray("1e-400 0.6 0.7\n") << ramp_sample;
    QTest::newRow("bytes above 127 in a token")
        << QByteArray("0.5 \xff\xfe 0.7\n") << ramp_sample;
    // The length 12 is given because the array would otherwise end at the NUL, leaving two tokens
    // and so zero_sample. An octal escape takes at most three digits, so the 2 after it is a
    // character of its own.
    QTest::newRow("NUL byte inside a token") << QByteArray("0.5 1\0002 0.7\n", 12) << ramp_sample;
    QTest::newRow("line noise, three tokens") << QByteArray("\x80\x81 \xc3( \x01\n") << ramp_sample;
    QTest::newRow("line noise, one token") << QByteArray("\x80\x81\xc3\x01\x7f\n") << zero_sample;
}

void TestParseSampleLine::parses()
{
    QFETCH(QByteArray, line);
    QFETCH(Sample, expected);
    const Sample got = parse_sample_line(line.constData(), static_cast<std::size_t>(line.size()));
    QCOMPARE(got.x, expected.x);
    QCOMPARE(got.y, expected.y);
    QCOMPARE(got.z, expected.z);
    // -0.0 equals 0.0 in QCOMPARE, so only the sign bit tells them apart in the negative zero row.
    QCOMPARE(std::signbit(got.x), std::signbit(expected.x));
    QCOMPARE(std::signbit(got.z), std::signbit(expected.z));
}

QTEST_GUILESS_MAIN(TestParseSampleLine)
#include "tst_parse_sample_line.moc"
