#include "recording/sample_logs.h"

#include <QtTest>

#include <sstream>

#include <sys/stat.h>

namespace {

QStringList read_lines(const char* name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing>"};
    QString text = QString::fromLatin1(file.readAll());
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}

// Each test runs in a fresh temporary working directory.
class TestSampleLogs : public QObject {
    Q_OBJECT
    QTemporaryDir* dir = nullptr;
    QString home;
private slots:
    void init();
    void cleanup();
    void emptying_creates_and_truncates();
    void n_samples_make_n_numbered_records();
    void removed_file_comes_back_with_numbering_carried_on();
    void unwritable_file_reported_once_then_recovery_reported();
    void directory_in_place_of_log_reported_on_emptying();
};

void TestSampleLogs::init()
{
    home = QDir::currentPath();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    QVERIFY(QDir::setCurrent(dir->path()));
}

void TestSampleLogs::cleanup()
{
    QDir::setCurrent(home);
    delete dir;
}

void TestSampleLogs::emptying_creates_and_truncates()
{
    QFile old("data_y.txt");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("1\t0.5\n");
    old.close();

    SampleLogs logs;
    std::ostringstream messages;
    empty_logs(logs, messages);
    for (const char* name : log_file_names) {
        QVERIFY2(QFileInfo::exists(name), name);
        QCOMPARE(QFileInfo(name).size(), 0);
    }
    QCOMPARE(QString::fromStdString(messages.str()), "");
}

void TestSampleLogs::n_samples_make_n_numbered_records()
{
    SampleLogs logs;
    std::ostringstream messages;
    empty_logs(logs, messages);
    const Sample samples[] = {{0.5, -0.25, 1.0}, zero_sample, ramp_sample, {1e-05, -0.0, 0.1 + 0.2}};
    long number = 0;
    for (const Sample& s : samples)
        record_sample(logs, s, ++number, messages);
    // A later sample numbered 12 with a 0.5 g reading.
    record_sample(logs, Sample{0.5, 0.5, 0.5}, 12, messages);

    QCOMPARE(read_lines("data_x.txt"), QStringList({"1\t0.5", "2\t0.0", "3\t0.0", "4\t1e-05", "12\t0.5"}));
    QCOMPARE(read_lines("data_y.txt"), QStringList({"1\t-0.25", "2\t0.0", "3\t1.0", "4\t-0.0", "12\t0.5"}));
    QCOMPARE(read_lines("data_z.txt"),
             QStringList({"1\t1.0", "2\t0.0", "3\t2.0", "4\t0.30000000000000004", "12\t0.5"}));
    QCOMPARE(QString::fromStdString(messages.str()), "");
}

void TestSampleLogs::removed_file_comes_back_with_numbering_carried_on()
{
    SampleLogs logs;
    std::ostringstream messages;
    empty_logs(logs, messages);
    record_sample(logs, Sample{1, 2, 3}, 1, messages);
    QVERIFY(QFile::remove("data_y.txt"));
    record_sample(logs, Sample{4, 5, 6}, 2, messages);

    QCOMPARE(read_lines("data_x.txt"), QStringList({"1\t1.0", "2\t4.0"}));
    QCOMPARE(read_lines("data_y.txt"), QStringList({"2\t5.0"}));
    QCOMPARE(QString::fromStdString(messages.str()), "");
}

void TestSampleLogs::unwritable_file_reported_once_then_recovery_reported()
{
    SampleLogs logs;
    std::ostringstream messages;
    empty_logs(logs, messages);
    // A directory where the log should be: no user, root included, can append to it.
    QVERIFY(QFile::remove("data_z.txt"));
    QVERIFY(QDir().mkdir("data_z.txt"));
    for (long n = 1; n <= 5; ++n)
        record_sample(logs, Sample{0.1, 0.2, 0.3}, n, messages);
    QCOMPARE(QString::fromStdString(messages.str()),
             "cannot write data_z.txt: Is a directory (samples are still echoed on the console)\n");

    QVERIFY(QDir().rmdir("data_z.txt"));
    record_sample(logs, Sample{0.1, 0.2, 0.3}, 6, messages);
    record_sample(logs, Sample{0.1, 0.2, 0.3}, 7, messages);
    QCOMPARE(QString::fromStdString(messages.str()),
             "cannot write data_z.txt: Is a directory (samples are still echoed on the console)\n"
             "writing data_z.txt again from sample 6\n");
    QCOMPARE(read_lines("data_x.txt").size(), 7);
    QCOMPARE(read_lines("data_z.txt"), QStringList({"6\t0.3", "7\t0.3"}));
}

void TestSampleLogs::directory_in_place_of_log_reported_on_emptying()
{
    QVERIFY(QDir().mkdir("data_x.txt"));
    SampleLogs logs;
    std::ostringstream messages;
    empty_logs(logs, messages);
    QCOMPARE(QString::fromStdString(messages.str()),
             "cannot write data_x.txt: Is a directory (samples are still echoed on the console)\n");
    QVERIFY(QFileInfo::exists("data_y.txt"));
    QVERIFY(QFileInfo::exists("data_z.txt"));
}

QTEST_GUILESS_MAIN(TestSampleLogs)
#include "tst_sample_logs.moc"
