// The logs and their writer in process: passes written by hand, one at a
// time, and the writer thread against a log that stalls or fails at its
// close (a share that holds or fails on request), that is not a file (a
// FIFO) or cannot be written (a directory in its place).
#include "console/console_out.h"
#include "recording/log_file.h"
#include "recording/recorder.h"
#include "recording/sample_logs.h"
#include "recording/time_file.h"
#include "stall_share.h"

#include <QtTest>

#include <csignal>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A share's file, read beside the share, not through it.
QStringList read_lines(const char* name, const StallShare& share)
{
    return read_lines(qPrintable(QDir(share.backing.path()).filePath(name)));
}

// Lets a share go on before the writer is ended, whatever a test left.
struct ShareGoesOn {
    StallShare& share;
    ~ShareGoesOn()
    {
        stall(share, false);
        fail_closes(share, false);
        refuse_cuts(share, false);
    }
};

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

void hand(SampleLogs& logs, const Sample& sample, SampleNumber number)
{
    logs.waiting.push_back({number, sample, 0.0});
}

// Hands samples (1, 2, 3) over to a recorder, numbered on from the last.
struct HandOver {
    Recorder& recorder;
    SampleNumber n = 0;
    void operator()(SampleNumber count)
    {
        for (SampleNumber last = n + count; n < last;)
            record_sample(recorder, Sample{1, 2, 3}, ++n, 0);
    }
};

QStringList numbered(SampleNumber first, SampleNumber last, const QString& value)
{
    QStringList lines;
    for (SampleNumber n = first; n <= last; ++n)
        lines << QString("%1\t%2").arg(n).arg(value);
    return lines;
}

// Reads what the FIFO holds now.
QByteArray drain(int fd)
{
    QByteArray got;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, int(n));
    }
    return got;
}

}

// Each test runs in a fresh temporary working directory.
class TestSampleLogs : public QObject {
    Q_OBJECT
    QTemporaryDir* dir = nullptr;
    QString home;
    std::ostringstream said;
    ConsoleOut messages;
    SampleLogs logs;
    StallShare* share = nullptr;  // the working directory, when a test is on one

    QString said_text() const { return QString::fromStdString(said.str()); }

    // Makes a share the working directory; why not, if it cannot be had.
    QString enter_share(const QString& hold_only = {})
    {
        share = new StallShare;
        const QString why_not = mount_share(*share, hold_only);
        if (why_not.isEmpty() && !QDir::setCurrent(share->mount_point.path()))
            return "cannot enter the share";
        return why_not;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptying_creates_and_truncates();
    void directory_in_place_of_log_reported_on_emptying();
    void many_records_in_one_pass();
    void removed_log_comes_back_with_numbering_carried_on();
    void a_log_that_is_a_link_is_followed_and_said();
    void a_failing_log_holds_all_three_back_and_recovers();
    void short_write_cut_back_and_completed_by_the_next_pass();
    void a_full_disk_keeps_line_k_one_reading();
    void past_the_bound_the_oldest_are_given_up_in_all_three();
    void half_record_that_cannot_be_cut_is_marked_not_glued();
    void a_mark_cut_short_is_finished_at_the_end();
    void samples_given_up_that_a_log_holds_are_said_so();
    void a_fault_says_the_echo_carries_the_samples_only_when_it_does();
    void the_writer_writes_everything_handed_over();
    void a_stalled_log_fills_the_queue_and_holds_back_the_taking();
    void a_log_that_is_not_a_file_is_refused_at_once_data();
    void a_log_that_is_not_a_file_is_refused_at_once();
    void the_end_keeps_a_record_in_all_three_or_none_data();
    void the_end_keeps_a_record_in_all_three_or_none();
    void a_failed_close_on_a_log_that_cannot_be_cut_back();
    void the_end_waits_for_a_stalled_log();
    void the_end_gives_up_on_a_log_that_cannot_be_written();
    void the_bound_holds_while_a_log_fails();
    void utc_times_data();
    void utc_times();
    void the_time_file_written_by_the_writer();
};

void TestSampleLogs::initTestCase()
{
    open_console_out(messages, said, 1 << 20);
}

void TestSampleLogs::init()
{
    home = QDir::currentPath();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    QVERIFY(QDir::setCurrent(dir->path()));
    said.str("");
    logs = SampleLogs{};
}

void TestSampleLogs::cleanup()
{
    QDir::setCurrent(home);
    delete dir;
    if (share) {
        unmount_share(*share);
        delete share;
        share = nullptr;
    }
}

void TestSampleLogs::emptying_creates_and_truncates()
{
    QFile old("data_y.txt");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("1\t0.5\n");
    old.close();

    empty_logs(logs, messages);
    for (const char* name : log_file_names) {
        QVERIFY2(QFileInfo::exists(name), name);
        QCOMPARE(QFileInfo(name).size(), 0);
    }
    QCOMPARE(said_text(), "");
}

void TestSampleLogs::directory_in_place_of_log_reported_on_emptying()
{
    QVERIFY(QDir().mkdir("data_x.txt"));
    empty_logs(logs, messages);
    QCOMPARE(said_text(), "cannot write data_x.txt: Is a directory (samples are still echoed on the console)\n");
    QVERIFY(QFileInfo::exists("data_y.txt"));
    QVERIFY(QFileInfo::exists("data_z.txt"));
}

void TestSampleLogs::many_records_in_one_pass()
{
    empty_logs(logs, messages);
    const Sample samples[] = {{0.5, -0.25, 1.0}, zero_sample, ramp_sample, {1e-05, -0.0, 0.1 + 0.2}};
    SampleNumber number = 0;
    for (const Sample& s : samples)
        hand(logs, s, ++number);
    // A later sample numbered 12 with a 0.5 g reading.
    hand(logs, Sample{0.5, 0.5, 0.5}, 12);
    write_pass(logs, messages);

    QCOMPARE(read_lines("data_x.txt"), QStringList({"1\t0.5", "2\t0.0", "3\t0.0", "4\t1e-05", "12\t0.5"}));
    QCOMPARE(read_lines("data_y.txt"), QStringList({"1\t-0.25", "2\t0.0", "3\t1.0", "4\t-0.0", "12\t0.5"}));
    QCOMPARE(read_lines("data_z.txt"),
             QStringList({"1\t1.0", "2\t0.0", "3\t2.0", "4\t0.30000000000000004", "12\t0.5"}));
    QVERIFY(logs.waiting.empty());
    QCOMPARE(logs.fault, 0);
    QCOMPARE(said_text(), "");
}

void TestSampleLogs::removed_log_comes_back_with_numbering_carried_on()
{
    empty_logs(logs, messages);
    hand(logs, Sample{1, 2, 3}, 1);
    write_pass(logs, messages);
    QVERIFY(QFile::remove("data_y.txt"));
    hand(logs, Sample{4, 5, 6}, 2);
    write_pass(logs, messages);

    QCOMPARE(read_lines("data_x.txt"), QStringList({"1\t1.0", "2\t4.0"}));
    QCOMPARE(read_lines("data_y.txt"), QStringList({"2\t5.0"}));
    QCOMPARE(said_text(), "");
}

// Logs kept on another disk through links are followed, as users do; a link
// used to be followed without a word, also one put in place during a run.
void TestSampleLogs::a_log_that_is_a_link_is_followed_and_said()
{
    QTemporaryDir elsewhere;
    const QString x_target = elsewhere.filePath("x.txt");
    const QString z_target = elsewhere.filePath("z.txt");
    QVERIFY(QFile::link(x_target, "data_x.txt"));
    empty_logs(logs, messages);
    QCOMPARE(said_text(), "data_x.txt is a link: its records go to " + x_target + "\n");
    hand(logs, Sample{1, 2, 3}, 1);
    write_pass(logs, messages);
    QVERIFY(QFile::remove("data_z.txt"));
    QVERIFY(QFile::link(z_target, "data_z.txt"));
    for (SampleNumber n = 2; n <= 3; ++n) {
        hand(logs, Sample{1, 2, 3}, n);
        write_pass(logs, messages);
    }
    QCOMPARE(read_lines(qPrintable(x_target)), numbered(1, 3, "1.0"));
    QCOMPARE(read_lines(qPrintable(z_target)), numbered(2, 3, "3.0"));
    QCOMPARE(said_text(), "data_x.txt is a link: its records go to " + x_target + "\n"
                          "data_z.txt is a link: its records go to " + z_target + "\n");
}

// A log that could not be written used to lose its records while the other
// two took them: line k of the three logs was no longer one reading.
void TestSampleLogs::a_failing_log_holds_all_three_back_and_recovers()
{
    empty_logs(logs, messages);
    // A directory where the log should be: no user, root included, can append to it.
    QVERIFY(QFile::remove("data_z.txt"));
    QVERIFY(QDir().mkdir("data_z.txt"));
    for (SampleNumber n = 1; n <= 5; ++n) {
        hand(logs, Sample{0.1, 0.2, 0.3}, n);
        write_pass(logs, messages);
    }
    QCOMPARE(said_text(), "cannot write data_z.txt: Is a directory (samples are still echoed on the console)\n");
    QCOMPARE(logs.fault, EISDIR);
    QCOMPARE(logs.waiting.size(), std::size_t(5));
    QCOMPARE(read_lines("data_x.txt"), QStringList());
    QCOMPARE(read_lines("data_y.txt"), QStringList());

    QVERIFY(QDir().rmdir("data_z.txt"));
    hand(logs, Sample{0.1, 0.2, 0.3}, 6);
    write_pass(logs, messages);
    QCOMPARE(said_text(), "cannot write data_z.txt: Is a directory (samples are still echoed on the console)\n"
                          "writing data_z.txt again from sample 1\n");
    QCOMPARE(read_lines("data_x.txt"), numbered(1, 6, "0.1"));
    QCOMPARE(read_lines("data_y.txt"), numbered(1, 6, "0.2"));
    QCOMPARE(read_lines("data_z.txt"), numbered(1, 6, "0.3"));
    QCOMPARE(logs.fault, 0);
}

// The reason used to be "No space left on device" for any short write.
void TestSampleLogs::short_write_cut_back_and_completed_by_the_next_pass()
{
    empty_logs(logs, messages);
    hand(logs, Sample{0.25, 0.25, 0.25}, 1);  // 7 bytes a log
    write_pass(logs, messages);
    hand(logs, Sample{0.5, 0.5, 0.5}, 2);     // 6 bytes: fits
    hand(logs, Sample{0.75, 0.75, 0.75}, 3);  // 7 bytes: 4 fit
    {
        const FileSizeLimit limit(17);
        write_pass(logs, messages);
    }
    for (const char* name : log_file_names)
        QCOMPARE(read_lines(name), QStringList({"1\t0.25", "2\t0.5"}));
    QCOMPARE(logs.waiting.size(), std::size_t(1));
    write_pass(logs, messages);
    QCOMPARE(said_text(), "cannot write data_x.txt: File too large (samples are still echoed on the console)\n"
                          "cannot write data_y.txt: File too large (samples are still echoed on the console)\n"
                          "cannot write data_z.txt: File too large (samples are still echoed on the console)\n"
                          "writing data_x.txt again from sample 3\n"
                          "writing data_y.txt again from sample 3\n"
                          "writing data_z.txt again from sample 3\n");
    for (const char* name : log_file_names)
        QCOMPARE(read_lines(name), QStringList({"1\t0.25", "2\t0.5", "3\t0.75"}));
}

// A full disk (here a file size limit) at 500 lines/s used to leave each log
// its own scatter of the samples: the short records that still fit slipped in.
void TestSampleLogs::a_full_disk_keeps_line_k_one_reading()
{
    empty_logs(logs, messages);
    // X's records are three times as long as Y's and Z's: X fills first.
    const Sample sample{0.30000000000000004, 0.5, 0.5};
    {
        const FileSizeLimit limit(400);
        for (SampleNumber n = 1; n <= 100; ++n) {
            hand(logs, sample, n);
            if (n % 3 == 0)
                write_pass(logs, messages);
        }
        write_pass(logs, messages);
        QVERIFY(logs.fault != 0);
    }
    const QStringList y_when_full = read_lines("data_y.txt");
    QCOMPARE(read_lines("data_x.txt").size(), y_when_full.size());
    QCOMPARE(read_lines("data_z.txt"), y_when_full);
    write_pass(logs, messages);
    QCOMPARE(logs.fault, 0);
    QCOMPARE(read_lines("data_x.txt"), numbered(1, 100, "0.30000000000000004"));
    QCOMPARE(read_lines("data_y.txt"), numbered(1, 100, "0.5"));
    QCOMPARE(read_lines("data_z.txt"), numbered(1, 100, "0.5"));
    QVERIFY2(said_text().contains("writing data_x.txt again from sample " + QString::number(y_when_full.size() + 1)
                                  + "\n"),
             qPrintable(said_text()));
}

void TestSampleLogs::past_the_bound_the_oldest_are_given_up_in_all_three()
{
    empty_logs(logs, messages);
    logs.bound = 5;
    QVERIFY(QFile::remove("data_y.txt"));
    QVERIFY(QDir().mkdir("data_y.txt"));
    for (SampleNumber n = 1; n <= 8; ++n)
        hand(logs, Sample{1, 2, 3}, n);
    write_pass(logs, messages);
    give_up_past_bound(logs, messages, logs.bound);
    QCOMPARE(logs.waiting.size(), std::size_t(5));
    QVERIFY2(said_text().endsWith("samples 1 to 3 are not in the logs: Is a directory\n"), qPrintable(said_text()));
    QVERIFY(QDir().rmdir("data_y.txt"));
    write_pass(logs, messages);
    QCOMPARE(read_lines("data_x.txt"), numbered(4, 8, "1.0"));
    QCOMPARE(read_lines("data_y.txt"), numbered(4, 8, "2.0"));
    QCOMPARE(read_lines("data_z.txt"), numbered(4, 8, "3.0"));
}

// An append-only log cannot be cut back: the half record used to be glued to
// the next one, "2<TAB>03<TAB>0.75", which a reader takes as sample 2 = 3.0.
void TestSampleLogs::half_record_that_cannot_be_cut_is_marked_not_glued()
{
    empty_logs(logs, messages);
    hand(logs, Sample{0.25, 0.25, 0.25}, 1);
    write_pass(logs, messages);
    if (QProcess::execute("chattr", {"+a", "data_x.txt"}) != 0)
        QSKIP("chattr +a does not work here (needs root and a file system that has it)");
    hand(logs, Sample{0.5, 0.5, 0.5}, 2);
    {
        const FileSizeLimit limit(10);
        write_pass(logs, messages);
    }
    hand(logs, Sample{0.75, 0.75, 0.75}, 3);
    write_pass(logs, messages);
    hand(logs, Sample{1, 1, 1}, 4);
    write_pass(logs, messages);
    QProcess::execute("chattr", {"-a", "data_x.txt"});
    QCOMPARE(read_lines("data_x.txt"), QStringList({"1\t0.25", "2\t0\t(cut off)", "2\t0.5", "3\t0.75", "4\t1.0"}));
    QCOMPARE(read_lines("data_y.txt"), QStringList({"1\t0.25", "2\t0.5", "3\t0.75", "4\t1.0"}));
    const QString text = said_text();
    QCOMPARE(text.count("cannot remove half a record from data_x.txt: Operation not permitted"
                        " (it is marked \"(cut off)\" and ended before the next record)\n"),
             1);
    QVERIFY(text.contains("cannot write data_x.txt: File too large"));
}

// The mark itself may not fit: what went of it is remembered, the rest
// follows, and a run that ends first still leaves the record marked.
void TestSampleLogs::a_mark_cut_short_is_finished_at_the_end()
{
    empty_logs(logs, messages);
    hand(logs, Sample{0.25, 0.25, 0.25}, 1);  // 7 bytes
    write_pass(logs, messages);
    if (QProcess::execute("chattr", {"+a", "data_x.txt"}) != 0)
        QSKIP("chattr +a does not work here (needs root and a file system that has it)");
    hand(logs, Sample{0.5, 0.5, 0.5}, 2);
    {
        const FileSizeLimit limit(10);  // "2\t0" of "2\t0.5\n"
        write_pass(logs, messages);
    }
    {
        const FileSizeLimit limit(14);  // "\t(cu" of the mark
        write_pass(logs, messages);
    }
    mark_half_records(logs);
    QProcess::execute("chattr", {"-a", "data_x.txt"});
    QCOMPARE(read_lines("data_x.txt"), QStringList({"1\t0.25", "2\t0\t(cut off)"}));
    QVERIFY(!logs.half_record[0]);
}

// Used to say the samples were in none of the logs.
void TestSampleLogs::samples_given_up_that_a_log_holds_are_said_so()
{
    empty_logs(logs, messages);
    if (QProcess::execute("chattr", {"+a", "data_x.txt"}) != 0)
        QSKIP("chattr +a does not work here (needs root and a file system that has it)");
    QVERIFY(QFile::remove("data_y.txt"));
    QVERIFY(QDir().mkdir("data_y.txt"));
    for (SampleNumber n = 1; n <= 4; ++n)
        hand(logs, Sample{1, 2, 3}, n);
    write_pass(logs, messages);
    give_up_past_bound(logs, messages, 2);
    QProcess::execute("chattr", {"-a", "data_x.txt"});
    QCOMPARE(read_lines("data_x.txt"), numbered(1, 4, "1.0"));
    QVERIFY2(said_text().endsWith("samples 1 to 2 are not in all three logs (data_x.txt holds 1 to 2): Is a directory\n"),
             qPrintable(said_text()));
}

// A log's fault used to say "samples are still echoed on the console" also
// when the echo was lost or dropping lines.
void TestSampleLogs::a_fault_says_the_echo_carries_the_samples_only_when_it_does()
{
    empty_logs(logs, messages);
    logs.echo_whole = false;
    QVERIFY(QFile::remove("data_x.txt"));
    QVERIFY(QDir().mkdir("data_x.txt"));
    hand(logs, Sample{1, 2, 3}, 1);
    write_pass(logs, messages);
    QCOMPARE(said_text(), "cannot write data_x.txt: Is a directory\n");
}

void TestSampleLogs::the_writer_writes_everything_handed_over()
{
    Recorder recorder;
    empty_logs(recorder.logs, messages);
    start_recorder(recorder, messages);
    for (SampleNumber n = 1; n <= 5000; ++n) {
        QVERIFY(recorder_has_room(recorder));
        record_sample(recorder, Sample{double(n), 0.5, -0.5}, n, 0);
    }
    QVERIFY(finish_recording(recorder, 20000));
    const QStringList x = read_lines("data_x.txt");
    QCOMPARE(x.size(), 5000);
    QCOMPARE(x.first(), "1\t1.0");
    QCOMPARE(x.last(), "5000\t5000.0");
    QCOMPARE(read_lines("data_z.txt").size(), 5000);
    QCOMPARE(logs_lag(recorder).waiting, std::size_t(0));
    QCOMPARE(said_text(), "");
}

// A log whose file system holds every operation: the samples wait, up to
// the bound, and then the taking waits.
void TestSampleLogs::a_stalled_log_fills_the_queue_and_holds_back_the_taking()
{
    const QString why_not = enter_share();
    if (!why_not.isEmpty())
        QSKIP(qPrintable(why_not));
    Recorder recorder;
    const ShareGoesOn goes_on{*share};
    empty_logs(recorder.logs, messages);
    recorder.logs.bound = 10;
    stall(*share, true);
    start_recorder(recorder, messages);
    SampleNumber n = 0;
    while (recorder_has_room(recorder) && n < 100) {
        ++n;
        record_sample(recorder, Sample{1, 2, 3}, n, 1000.0 + double(n));
    }
    QCOMPARE(n, SampleNumber(10));
    const LogsLag lag = logs_lag(recorder);
    QCOMPARE(lag.waiting, std::size_t(10));
    QCOMPARE(lag.oldest, SampleNumber(1));
    QCOMPARE(lag.newest, SampleNumber(10));
    QCOMPARE(lag.oldest_ms, 1001.0);

    stall(*share, false);
    QVERIFY(QTest::qWaitFor([&] { return logs_lag(recorder).waiting == 0; }, 20000));
    QVERIFY(recorder_has_room(recorder));
    record_sample(recorder, Sample{1, 2, 3}, 11, 0);
    QVERIFY(finish_recording(recorder, 20000));
    QCOMPARE(read_lines("data_x.txt", *share), numbered(1, 11, "1.0"));
    QCOMPARE(read_lines("data_y.txt", *share), numbered(1, 11, "2.0"));
    QCOMPARE(said_text(), "");
}

void TestSampleLogs::a_log_that_is_not_a_file_is_refused_at_once_data()
{
    QTest::addColumn<bool>("read");
    QTest::newRow("a FIFO nobody reads") << false;
    QTest::newRow("a FIFO that is read") << true;
}

// A FIFO in a log's place used to hold the program at its start, and the
// writer for ever during a run: nothing is written into one.
void TestSampleLogs::a_log_that_is_not_a_file_is_refused_at_once()
{
    QFETCH(bool, read);
    QCOMPARE(::mkfifo("data_y.txt", 0644), 0);
    const int reader = read ? ::open("data_y.txt", O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    empty_logs(logs, messages);
    const QString refused = "cannot write data_y.txt: it is not a regular file (a FIFO, a device or a socket)"
                            " (samples are still echoed on the console)\n";
    QCOMPARE(said_text(), refused);
    hand(logs, Sample{1, 2, 3}, 1);
    QVERIFY(write_pass(logs, messages));
    QCOMPARE(logs.fault, not_a_regular_file);
    QCOMPARE(logs.waiting.size(), std::size_t(1));
    QCOMPARE(read_lines("data_x.txt"), QStringList());
    if (reader >= 0) {
        QCOMPARE(drain(reader), QByteArray());
        ::close(reader);
    }
    QCOMPARE(said_text(), refused);
}

// Closing the window waits for the logs; so does one signal. A second ends
// at once: the logs are cut back to the newest record all three hold, and
// what is said to be missing is what they lack, to the sample.
void TestSampleLogs::the_end_keeps_a_record_in_all_three_or_none_data()
{
    QTest::addColumn<QString>("hold_only");  // the share holds this file's operations; empty: all
    QTest::addColumn<bool>("held");          // the share holds when the end comes
    QTest::addColumn<bool>("close_fails");   // closing a file on the share fails meanwhile
    QTest::addColumn<bool>("forced");        // the end is forced (a second signal)
    QTest::addColumn<int>("in_logs");        // the newest sample in all three logs after it
    QTest::addColumn<QString>("said");       // what the writer says of the samples handed over last
    QTest::newRow("the end waits for samples the share holds") << "" << true << false << false << 200 << "";
    QTest::newRow("the end while closes fail") << "" << false << true << false << 100
                                                << "samples 101 to 200 are not in the logs: Input/output error (at the end)";
    QTest::newRow("forced, nothing waiting") << "" << false << false << true << 200 << "";
    QTest::newRow("forced, the whole share held") << "" << true << false << true << 100 << "";
    QTest::newRow("forced, a pass held with one log ahead") << "data_y.txt" << true << false << true << 100 << "";
    QTest::newRow("forced, the last log held after two went in") << "data_z.txt" << true << false << true << 100
                                                                  << "";
    QTest::newRow("forced while closes fail") << "" << false << true << true << 100
                                              << "cannot write data_x.txt: Input/output error";
}

void TestSampleLogs::the_end_keeps_a_record_in_all_three_or_none()
{
    QFETCH(QString, hold_only);
    QFETCH(bool, held);
    QFETCH(bool, close_fails);
    QFETCH(bool, forced);
    QFETCH(int, in_logs);
    QFETCH(QString, said);
    const QString why_not = enter_share(hold_only);
    if (!why_not.isEmpty())
        QSKIP(qPrintable(why_not));
    Recorder recorder;
    const ShareGoesOn goes_on{*share};
    empty_logs(recorder.logs, messages);
    start_recorder(recorder, messages);
    HandOver hand_over{recorder};
    hand_over(100);
    QVERIFY(QTest::qWaitFor([&] { return logs_lag(recorder).in_all == 100; }, 20000));

    stall(*share, held);
    fail_closes(*share, close_fails);
    hand_over(100);
    if (held && !hold_only.isEmpty()) {
        // The logs before the held one took a pass (of the samples handed
        // over by the time it began).
        const int ahead = hold_only == "data_y.txt" ? 1 : 2;
        for (int axis = 0; axis < ahead; ++axis)
            QVERIFY(QTest::qWaitFor([&] { return read_lines(log_file_names[axis], *share).size() > 100; }, 20000));
    } else if (close_fails) {
        QVERIFY(QTest::qWaitFor([&] { return said_text().contains("Input/output error"); }, 20000));
    } else if (!held) {
        QVERIFY(QTest::qWaitFor([&] { return logs_lag(recorder).in_all == 200; }, 20000));
    }

    if (forced) {
        QCOMPARE(end_recording_now(recorder, 300), !held);
        const LogsLag lag = logs_lag(recorder);
        QCOMPARE(lag.in_all, SampleNumber(in_logs));
        QCOMPARE(lag.newest_handed, SampleNumber(200));
        stall(*share, false);
        QVERIFY(end_recording_now(recorder, 20000));
    } else {
        QCOMPARE(finish_recording(recorder, 300), !held);
        stall(*share, false);
        QVERIFY(finish_recording(recorder, 20000));
    }
    fail_closes(*share, false);
    QCOMPARE(logs_lag(recorder).in_all, SampleNumber(in_logs));  // what was said stands
    // What the end says the logs hold; it used to say every sample was in
    // them after some were given up.
    const QString logs_hold = QString::fromStdString(what_the_logs_hold(logs_lag(recorder)));
    if (in_logs == 200)
        QCOMPARE(logs_hold, QString("every sample is in the logs"));
    else if (close_fails && !forced)
        QCOMPARE(logs_hold, QString("every sample not given up is in the logs"));
    else
        QCOMPARE(logs_hold, QString("samples 101 to 200 are not in the logs"));
    QCOMPARE(read_lines("data_x.txt", *share), numbered(1, in_logs, "1.0"));
    QCOMPARE(read_lines("data_y.txt", *share), numbered(1, in_logs, "2.0"));
    QCOMPARE(read_lines("data_z.txt", *share), numbered(1, in_logs, "3.0"));
    if (said.isEmpty())
        QCOMPARE(said_text(), "");
    else
        QVERIFY2(said_text().contains(said), qPrintable(said_text()));
}

// A close that fails says the records may not have gone in; where the log
// cannot be cut back (an append-only file), they stay in it, and are counted
// so: the next pass does not write them again.
void TestSampleLogs::a_failed_close_on_a_log_that_cannot_be_cut_back()
{
    const QString why_not = enter_share();
    if (!why_not.isEmpty())
        QSKIP(qPrintable(why_not));
    Recorder recorder;
    const ShareGoesOn goes_on{*share};
    empty_logs(recorder.logs, messages);
    start_recorder(recorder, messages);
    HandOver hand_over{recorder};
    hand_over(100);
    QVERIFY(QTest::qWaitFor([&] { return logs_lag(recorder).in_all == 100; }, 20000));
    refuse_cuts(*share, true);
    fail_closes(*share, true);
    hand_over(100);
    QVERIFY(QTest::qWaitFor([&] { return said_text().contains("Input/output error"); }, 20000));
    fail_closes(*share, false);
    hand_over(100);
    QVERIFY(finish_recording(recorder, 20000));
    refuse_cuts(*share, false);
    // Used to hold 101 to 200 twice.
    QCOMPARE(read_lines("data_x.txt", *share), numbered(1, 300, "1.0"));
    QCOMPARE(read_lines("data_y.txt", *share), numbered(1, 300, "2.0"));
    QCOMPARE(read_lines("data_z.txt", *share), numbered(1, 300, "3.0"));
    // The pass may have begun before all 100 were handed over, even after
    // only one of them.
    static const QRegularExpression kept("cannot close data_x.txt: Input/output error \\((samples 101 to \\d+ are in it "
                                         "all the same, as it cannot be cut back: they|sample 101 is in it all the same, as "
                                         "it cannot be cut back: it) may not be on the disk\\)");
    QVERIFY2(said_text().contains(kept), qPrintable(said_text()));
}

void TestSampleLogs::the_end_waits_for_a_stalled_log()
{
    const QString why_not = enter_share("data_z.txt");
    if (!why_not.isEmpty())
        QSKIP(qPrintable(why_not));
    Recorder recorder;
    const ShareGoesOn goes_on{*share};
    empty_logs(recorder.logs, messages);
    stall(*share, true);
    start_recorder(recorder, messages);
    for (SampleNumber n = 1; n <= 5; ++n)
        record_sample(recorder, Sample{1, 2, 3}, n, 0);
    QVERIFY(!finish_recording(recorder, 100));
    stall(*share, false);
    QVERIFY(finish_recording(recorder, 20000));
    QCOMPARE(read_lines("data_z.txt", *share), numbered(1, 5, "3.0"));
    QCOMPARE(read_lines("data_x.txt", *share), numbered(1, 5, "1.0"));
    QCOMPARE(said_text(), "");
}

void TestSampleLogs::the_end_gives_up_on_a_log_that_cannot_be_written()
{
    Recorder recorder;
    empty_logs(recorder.logs, messages);
    QVERIFY(QFile::remove("data_y.txt"));
    QVERIFY(QDir().mkdir("data_y.txt"));
    start_recorder(recorder, messages);
    for (SampleNumber n = 1; n <= 3; ++n)
        record_sample(recorder, Sample{1, 2, 3}, n, 0);
    QVERIFY(finish_recording(recorder, 20000));
    QCOMPARE(said_text(), "cannot write data_y.txt: Is a directory (samples are still echoed on the console)\n"
                          "samples 1 to 3 are not in the logs: Is a directory (at the end)\n");
    QCOMPARE(read_lines("data_x.txt"), QStringList());
}

// The bound used to be applied only after a retry pass returned: while the
// logs failed and that pass was held up, the samples waiting grew without
// end. Now the oldest handed over are given up at hand-over, and every
// sample is either in all three logs or said to be missing, once.
void TestSampleLogs::the_bound_holds_while_a_log_fails()
{
    Recorder recorder;
    empty_logs(recorder.logs, messages);
    recorder.logs.bound = 64;
    QVERIFY(QFile::remove("data_y.txt"));
    QVERIFY(QDir().mkdir("data_y.txt"));
    start_recorder(recorder, messages);
    record_sample(recorder, Sample{1, 2, 3}, 1, 0);
    QVERIFY(QTest::qWaitFor([&] { return said_text().contains("cannot write data_y.txt"); }, 20000));
    const SampleNumber last = 2000;
    std::size_t most = 0;
    for (SampleNumber n = 2; n <= last; ++n) {
        QVERIFY(recorder_has_room(recorder));
        record_sample(recorder, Sample{1, 2, 3}, n, 0);
        most = std::max(most, logs_lag(recorder).waiting);
    }
    QVERIFY2(most <= 64, qPrintable(QString::number(most)));
    QVERIFY(QDir().rmdir("data_y.txt"));
    QVERIFY(QTest::qWaitFor([&] { return logs_lag(recorder).waiting == 0; }, 20000));
    QVERIFY(finish_recording(recorder, 20000));

    QList<int> seen(int(last) + 1, 0);
    const QStringList x = read_lines("data_x.txt");
    for (const QString& line : x)
        ++seen[line.section('\t', 0, 0).toInt()];
    QCOMPARE(read_lines("data_y.txt").size(), x.size());
    QStringList z = x;
    QCOMPARE(read_lines("data_z.txt"), z.replaceInStrings("\t1.0", "\t3.0"));
    const QRegularExpression given_up("^samples? ([0-9]+)(?: to ([0-9]+))? (?:is|are) not in the logs: Is a directory$");
    for (const QString& line : said_text().split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = given_up.match(line);
        if (!match.hasMatch())
            continue;
        const int first = match.captured(1).toInt();
        const int to = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        for (int n = first; n <= to; ++n)
            ++seen[n];
    }
    for (int n = 1; n <= int(last); ++n)
        QVERIFY2(seen[n] == 1, qPrintable(QString("sample %1 is in the logs or said %2 times").arg(n).arg(seen[n])));
}

void TestSampleLogs::utc_times_data()
{
    QTest::addColumn<qlonglong>("utc_us");
    QTest::addColumn<QString>("text");
    QTest::newRow("the epoch") << 0LL << "1970-01-01T00:00:00.000000Z";
    QTest::newRow("a microsecond") << 1LL << "1970-01-01T00:00:00.000001Z";
    QTest::newRow("before the epoch") << -1LL << "1969-12-31T23:59:59.999999Z";
    QTest::newRow("a leap day") << 1709164800'000000LL + 3661'000042LL << "2024-02-29T01:01:01.000042Z";
    QTest::newRow("the last of a year") << 1735689599'999999LL << "2024-12-31T23:59:59.999999Z";
    QTest::newRow("a century that is no leap year") << 4107542400'000000LL << "2100-03-01T00:00:00.000000Z";
    QTest::newRow("one that is") << 951782400'000000LL << "2000-02-29T00:00:00.000000Z";
}

void TestSampleLogs::utc_times()
{
    QFETCH(qlonglong, utc_us);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(utc_text(utc_us)), text);
    long long back = 0;
    QVERIFY(read_utc(text.toStdString(), back));
    QCOMPARE(back, utc_us);
}

// The writer puts the run's events into the time file in whole lines, in
// the order handed over; a file that cannot be written is said once, holds
// nothing back, and gets every event once it can be written again.
void TestSampleLogs::the_time_file_written_by_the_writer()
{
    Recorder recorder;
    empty_logs(recorder.logs, messages);
    empty_time_file(recorder.time, messages);
    QCOMPARE(read_lines("data_time.txt"), QStringList());
    start_recorder(recorder, messages);
    HandOver hand_over{recorder};
    const long long t0 = 1'765'990'683'123'456LL;  // 2025-12-17T16:58:03.123456Z
    record_time(recorder, {1, t0, TimeMark::start});
    hand_over(10);
    record_time(recorder, {5, t0 + 1'000'000, TimeMark::at});
    QVERIFY(QTest::qWaitFor([&] { return read_lines("data_time.txt").size() == 2; }, 20000));

    QVERIFY(QFile::remove("data_time.txt"));
    QVERIFY(QDir().mkdir("data_time.txt"));
    record_time(recorder, {10, t0 + 1'500'000, TimeMark::lost});
    hand_over(10);
    QVERIFY(QTest::qWaitFor([&] { return logs_lag(recorder).in_all == 20; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return said_text().contains("data_time.txt"); }, 20000));
    QCOMPARE(said_text(), "cannot write data_time.txt: Is a directory (the logs go on; the run's times wait for it)\n");

    QVERIFY(QDir().rmdir("data_time.txt"));
    record_time(recorder, {11, t0 + 4'000'000, TimeMark::back});
    hand_over(5);
    record_time(recorder, {25, t0 + 5'000'000, TimeMark::stop});
    QVERIFY(finish_recording(recorder, 20000));
    QCOMPARE(read_lines("data_time.txt"), QStringList({"10\t2025-12-17T16:58:04.623456Z\tlost",
                                                       "11\t2025-12-17T16:58:07.123456Z\tback",
                                                       "25\t2025-12-17T16:58:08.123456Z\tstop"}));
    QCOMPARE(said_text(), "cannot write data_time.txt: Is a directory (the logs go on; the run's times wait for it)\n"
                          "writing data_time.txt again\n");
    QCOMPARE(read_lines("data_x.txt"), numbered(1, 25, "1.0"));

    // More events than are held while it cannot be written: the oldest are
    // given up, and said when it can be written again.
    TimeFile file;
    empty_time_file(file, messages);
    QVERIFY(QFile::remove("data_time.txt"));
    QVERIFY(QDir().mkdir("data_time.txt"));
    for (std::size_t k = 0; k < max_waiting_events + 3; ++k)
        file.waiting.push_back({SampleNumber(k + 1), t0 + (long long)k, TimeMark::at});
    write_time_pass(file, messages);
    QCOMPARE(file.waiting.size(), max_waiting_events);
    QVERIFY(QDir().rmdir("data_time.txt"));
    write_time_pass(file, messages);
    const QStringList lines = read_lines("data_time.txt");
    QCOMPARE(lines.size(), qsizetype(max_waiting_events));
    QVERIFY(lines.first().startsWith("4\t"));
    QVERIFY2(said_text().endsWith("writing data_time.txt again (the oldest 3 events were given up meanwhile: their "
                                  "samples are timed from the rest)\n"), qPrintable(said_text()));
}

QTEST_GUILESS_MAIN(TestSampleLogs)
#include "tst_sample_logs.moc"
