#include "console_out.h"
#include "recording/sample_logs.h"

#include <QtTest>

#include <sstream>

#include <csignal>

#include <sys/resource.h>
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
    void short_write_cut_back_and_its_real_reason_said();
    void half_record_that_cannot_be_cut_is_marked_not_glued();
};

namespace {

// A file size limit past which writes fall short (SIGXFSZ ignored, as the
// program does), lifted again by the destructor.
struct FileSizeLimit {
    rlimit before {};
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before); }
};

}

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
    std::ostringstream said;
    ConsoleOut messages;
    open_console_out(messages, said, 1 << 20);
    empty_logs(logs, messages);
    for (const char* name : log_file_names) {
        QVERIFY2(QFileInfo::exists(name), name);
        QCOMPARE(QFileInfo(name).size(), 0);
    }
    QCOMPARE(QString::fromStdString(said.str()), "");
}

void TestSampleLogs::n_samples_make_n_numbered_records()
{
    SampleLogs logs;
    std::ostringstream said;
    ConsoleOut messages;
    open_console_out(messages, said, 1 << 20);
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
    QCOMPARE(QString::fromStdString(said.str()), "");
}

void TestSampleLogs::removed_file_comes_back_with_numbering_carried_on()
{
    SampleLogs logs;
    std::ostringstream said;
    ConsoleOut messages;
    open_console_out(messages, said, 1 << 20);
    empty_logs(logs, messages);
    record_sample(logs, Sample{1, 2, 3}, 1, messages);
    QVERIFY(QFile::remove("data_y.txt"));
    record_sample(logs, Sample{4, 5, 6}, 2, messages);

    QCOMPARE(read_lines("data_x.txt"), QStringList({"1\t1.0", "2\t4.0"}));
    QCOMPARE(read_lines("data_y.txt"), QStringList({"2\t5.0"}));
    QCOMPARE(QString::fromStdString(said.str()), "");
}

void TestSampleLogs::unwritable_file_reported_once_then_recovery_reported()
{
    SampleLogs logs;
    std::ostringstream said;
    ConsoleOut messages;
    open_console_out(messages, said, 1 << 20);
    empty_logs(logs, messages);
    // A directory where the log should be: no user, root included, can append to it.
    QVERIFY(QFile::remove("data_z.txt"));
    QVERIFY(QDir().mkdir("data_z.txt"));
    for (long n = 1; n <= 5; ++n)
        record_sample(logs, Sample{0.1, 0.2, 0.3}, n, messages);
    QCOMPARE(QString::fromStdString(said.str()),
             "cannot write data_z.txt: Is a directory (samples are still echoed on the console)\n");

    QVERIFY(QDir().rmdir("data_z.txt"));
    record_sample(logs, Sample{0.1, 0.2, 0.3}, 6, messages);
    record_sample(logs, Sample{0.1, 0.2, 0.3}, 7, messages);
    QCOMPARE(QString::fromStdString(said.str()),
             "cannot write data_z.txt: Is a directory (samples are still echoed on the console)\n"
             "writing data_z.txt again from sample 6\n");
    QCOMPARE(read_lines("data_x.txt").size(), 7);
    QCOMPARE(read_lines("data_z.txt"), QStringList({"6\t0.3", "7\t0.3"}));
}

void TestSampleLogs::directory_in_place_of_log_reported_on_emptying()
{
    QVERIFY(QDir().mkdir("data_x.txt"));
    SampleLogs logs;
    std::ostringstream said;
    ConsoleOut messages;
    open_console_out(messages, said, 1 << 20);
    empty_logs(logs, messages);
    QCOMPARE(QString::fromStdString(said.str()),
             "cannot write data_x.txt: Is a directory (samples are still echoed on the console)\n");
    QVERIFY(QFileInfo::exists("data_y.txt"));
    QVERIFY(QFileInfo::exists("data_z.txt"));
}

// The reason used to be "No space left on device" for any short write.
void TestSampleLogs::short_write_cut_back_and_its_real_reason_said()
{
    SampleLogs logs;
    std::ostringstream said;
    ConsoleOut messages;
    open_console_out(messages, said, 1 << 20);
    empty_logs(logs, messages);
    record_sample(logs, Sample{0.25, 0.25, 0.25}, 1, messages);  // 7 bytes each
    {
        const FileSizeLimit limit(10);
        record_sample(logs, Sample{0.5, 0.5, 0.5}, 2, messages);  // 3 of 6 bytes fit
    }
    record_sample(logs, Sample{0.75, 0.75, 0.75}, 3, messages);
    QCOMPARE(QString::fromStdString(said.str()),
             "cannot write data_x.txt: File too large (samples are still echoed on the console)\n"
             "cannot write data_y.txt: File too large (samples are still echoed on the console)\n"
             "cannot write data_z.txt: File too large (samples are still echoed on the console)\n"
             "writing data_x.txt again from sample 3\n"
             "writing data_y.txt again from sample 3\n"
             "writing data_z.txt again from sample 3\n");
    for (const char* name : log_file_names)
        QCOMPARE(read_lines(name), QStringList({"1\t0.25", "3\t0.75"}));
}

// An append-only log cannot be cut back: the half record used to be glued to
// the next one, "2<TAB>03<TAB>0.75", which a reader takes as sample 2 = 3.0.
void TestSampleLogs::half_record_that_cannot_be_cut_is_marked_not_glued()
{
    SampleLogs logs;
    std::ostringstream said;
    ConsoleOut messages;
    open_console_out(messages, said, 1 << 20);
    empty_logs(logs, messages);
    record_sample(logs, Sample{0.25, 0.25, 0.25}, 1, messages);
    if (QProcess::execute("chattr", {"+a", "data_x.txt"}) != 0)
        QSKIP("chattr +a does not work here (needs root and a file system that has it)");
    {
        const FileSizeLimit limit(10);
        record_sample(logs, Sample{0.5, 0.5, 0.5}, 2, messages);
    }
    record_sample(logs, Sample{0.75, 0.75, 0.75}, 3, messages);
    record_sample(logs, Sample{1, 1, 1}, 4, messages);
    QProcess::execute("chattr", {"-a", "data_x.txt"});
    QCOMPARE(read_lines("data_x.txt"), QStringList({"1\t0.25", "2\t0\t(cut off)", "3\t0.75", "4\t1.0"}));
    QCOMPARE(read_lines("data_y.txt"), QStringList({"1\t0.25", "3\t0.75", "4\t1.0"}));
    const QString text = QString::fromStdString(said.str());
    QCOMPARE(text.count("cannot remove half a record from data_x.txt: Operation not permitted"
                        " (it is marked \"(cut off)\" and ended before the next record)\n"), 1);
    QVERIFY(text.contains("cannot write data_x.txt: File too large"));
}

QTEST_GUILESS_MAIN(TestSampleLogs)
#include "tst_sample_logs.moc"
