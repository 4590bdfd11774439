// The record's form: one parser for every reader of the logs, and the
// writer's records read back exactly.
#include "run_files/log_formats.h"
#include "run_files/record_form.h"

#include <QtTest>

#include <limits>
#include <string>

class TestRecordForm : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void written_records_read_back_data();
    void written_records_read_back();
    void log_format_told_data();
    void log_format_told();
};

void TestRecordForm::parse_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("record");
    QTest::addColumn<qlonglong>("number");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("fault");  // a part of what is said; empty for a record
    QTest::newRow("the writer's form") << QByteArray("12\t0.5") << true << 12LL << 0.5 << "";
    QTest::newRow("a carriage return before the end") << QByteArray("12\t-0.25\r") << true << 12LL << -0.25 << "";
    QTest::newRow("an exponent") << QByteArray("3\t1e-05") << true << 3LL << 1e-05 << "";
    QTest::newRow("sixteen digits, read by from_chars") << QByteArray("3\t0.30000000000000004") << true << 3LL
                                                        << 0.30000000000000004 << "";
    QTest::newRow("nineteen digits of number") << QByteArray("1000000000000000000\t1.0") << true
                                               << 1000000000000000000LL << 1.0 << "";
    QTest::newRow("the largest number a record may carry") << QByteArray("9223372036854775806\t1.0") << true
                                                           << 9223372036854775806LL << 1.0 << "";
    // The first read refused it and --csv wrote it: one parser now refuses it for both.
    QTest::newRow("the largest number has no next") << QByteArray("9223372036854775807\t1.0") << false << 0LL << 0.0
                                                    << "out of range";
    QTest::newRow("past the largest number") << QByteArray("9223372036854775808\t1.0") << false << 0LL << 0.0
                                             << "not a record";
    QTest::newRow("a negative number") << QByteArray("-1\t1.0") << false << 0LL << 0.0 << "out of range";
    QTest::newRow("no tab") << QByteArray("12 0.5") << false << 0LL << 0.0 << "not a record";
    QTest::newRow("no number") << QByteArray("\t0.5") << false << 0LL << 0.0 << "not a record";
    QTest::newRow("no value") << QByteArray("12\t") << false << 0LL << 0.0 << "not a record";
    QTest::newRow("a plus sign") << QByteArray("12\t+0.5") << false << 0LL << 0.0 << "not a record";
    QTest::newRow("a blank before the value") << QByteArray("12\t 0.5") << false << 0LL << 0.0 << "not a record";
    QTest::newRow("a third field") << QByteArray("12\t0.5\t7") << false << 0LL << 0.0 << "more than a number";
    QTest::newRow("not finite") << QByteArray("12\tinf") << false << 0LL << 0.0 << "not a finite number";
    QTest::newRow("nan") << QByteArray("12\tnan") << false << 0LL << 0.0 << "not a finite number";
    QTest::newRow("a record cut off") << QByteArray("12\t0.5\t(cut off)") << false << 0LL << 0.0 << "cut off";
    QTest::newRow("a number cut off") << QByteArray("1\t(cut off)") << false << 0LL << 0.0 << "cut off";
}

// Each form is a record with its number and value, or a fault that says why.
void TestRecordForm::parse()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, record);
    QFETCH(qlonglong, number);
    QFETCH(double, value);
    QFETCH(QString, fault);
    const RecordLine parsed = parse_record(std::string_view(line.constData(), std::size_t(line.size())));
    QCOMPARE(parsed.fault == nullptr, record);
    if (record) {
        QCOMPARE(qlonglong(parsed.number), number);
        QCOMPARE(parsed.value, value);
    } else {
        QVERIFY2(QString(parsed.fault).contains(fault), parsed.fault);
    }
    // The first read's fast path takes the record or leaves it to the parser,
    // never reads it otherwise.
    const QByteArray ended = line + '\n';
    PlainRecord plain;
    if (read_plain_record(ended.constData(), ended.constData() + ended.size(), plain)) {
        QVERIFY(record);
        QCOMPARE(qlonglong(plain.number), number);
        QCOMPARE(plain.digits.value(), value);
        QCOMPARE(plain.next, ended.constData() + ended.size());
    }
}

void TestRecordForm::written_records_read_back_data()
{
    QTest::addColumn<qlonglong>("number");
    QTest::addColumn<double>("value");
    QTest::newRow("the first sample") << 1LL << 0.0;
    QTest::newRow("a negative reading") << 42LL << -1.9999999999999998;
    QTest::newRow("a tiny reading") << 7LL << 5e-324;
    QTest::newRow("the largest number") << 9223372036854775806LL << 123456.789;
}

// Every record the writer makes is read back as the same number and value.
void TestRecordForm::written_records_read_back()
{
    QFETCH(qlonglong, number);
    QFETCH(double, value);
    std::string line;
    append_record(line, number, value);
    const RecordLine parsed = parse_record(line);
    QVERIFY2(!parsed.fault, parsed.fault);
    QCOMPARE(qlonglong(parsed.number), number);
    QCOMPARE(parsed.value, value);
}

void TestRecordForm::log_format_told_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("recognised");
    QTest::newRow("records") << QByteArray("1\t0.5\n2\t-0.25\n") << true;
    QTest::newRow("a record with a carriage return") << QByteArray("1\t0.5\r\n") << true;
    QTest::newRow("a first record cut off") << QByteArray("1\t0.\t(cut off)\n1\t0.5\n") << true;
    QTest::newRow("no whole line yet") << QByteArray("1\t0.") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("comma separated") << QByteArray("1,0.5\n") << false;
    QTest::newRow("a header line") << QByteArray("sample\tx\n1\t0.5\n") << false;
}

// A log's form is told from its first line; what no row takes is read as
// the recorder's own, whose scan says what is wrong with each line.
void TestRecordForm::log_format_told()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, recognised);
    const std::string_view bytes(head.constData(), std::size_t(head.size()));
    QCOMPARE(tab_records_format.recognises(bytes), recognised);
    QCOMPARE(&format_of_head(bytes), &tab_records_format);

    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(head);
    file.close();
    const LogFormat& format = format_of_log(QFile::encodeName(path).constData());
    QCOMPARE(&format, &tab_records_format);
    int error = 0;
    LogFile opened(format.open(QFile::encodeName(path).constData(), error));
    QVERIFY(opened);
    LogScan scan;
    std::vector<LogRecord> records;
    format.scan(scan, head.constData(), std::size_t(head.size()), records);
    format.scan_end(scan);
    // What a recognised head holds is taken whole; the rest is said.
    QCOMPARE(scan.problems.empty(), recognised);
}

QTEST_GUILESS_MAIN(TestRecordForm)
#include "tst_record_form.moc"
