// Looking at a recorded run again: its logs read and summarised, what is
// wrong with them said, the pictures at any zoom, and the program's --review.
#include "picture_compare.h"
#include "recorded_logs.h"
#include "main/main_window.h"
#include "review/review_view.h"
#include "review/run_reading.h"

#include <qcustomplot.h>

#include <QProcess>
#include <QtTest>

#include <cmath>
#include <fstream>
#include <thread>
#include <functional>
#include <limits>

#include <sys/stat.h>

namespace {

RecordedRun read_folder(const QString& folder)
{
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    return read_run(folder.toStdString(), progress, stop);
}

struct Ran {
    int status = -1;
    QString err;
};

Ran review(const QString& folder, const QStringList& more = {})
{
    QProcess program;
    program.start(qEnvironmentVariable("ACCEL_PLOT"), QStringList{"--review", folder} + more);
    Ran ran;
    if (!program.waitForFinished(60000))
        return ran;
    ran.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    ran.err = QString::fromLocal8Bit(program.readAllStandardError());
    return ran;
}

}

class TestReview : public QObject {
    Q_OBJECT
private slots:
    void damaged_logs_are_said_data();
    void damaged_logs_are_said();
    void zooming_and_moving();
    void pictures_at_any_zoom_data();
    void pictures_at_any_zoom();
    void any_first_number_data();
    void any_first_number();
    void the_program_data();
    void the_program();
    void a_run_being_recorded();
};

void TestReview::damaged_logs_are_said_data()
{
    using Line = LogLine;
    QTest::addColumn<Line>("line");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("said");  // with DIR for the folder
    QTest::newRow("whole") << Line() << 1000 << QStringList();
    QTest::newRow("not a record") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 1 && k == 501 ? std::string("501 0.5\n") : r;
    }) << 500 << QStringList{"DIR/data_y.txt line 501: not a record (a sample number, a tab and a value)",
                             "the logs hold different numbers of samples in order (data_x.txt 1,000, data_y.txt 500, "
                             "data_z.txt 1,000): showing the 500 all three hold"};
    QTest::newRow("numbers that skip") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 2 && (k == 501 || k == 502) ? std::string() : r;
    }) << 500 << QStringList{"DIR/data_z.txt line 501: sample 503 where 501 was next (2 missing)",
                             "the logs hold different numbers of samples in order (data_x.txt 1,000, data_y.txt "
                             "1,000, data_z.txt 500): showing the 500 all three hold"};
    QTest::newRow("a number again") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 0 && k == 301 ? "300\t0.5\n" + r : r;
    }) << 300 << QStringList{"DIR/data_x.txt line 301: sample 300 again, where 301 was next",
                             "the logs hold different numbers of samples in order (data_x.txt 300, data_y.txt "
                             "1,000, data_z.txt 1,000): showing the 300 all three hold"};
    QTest::newRow("a record cut off") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 1 && k == 700 ? std::string("700\t0.2\t(cut off)\n") : r;
    }) << 699 << QStringList{"DIR/data_y.txt line 700: a record cut off while it was written, marked \"(cut off)\"",
                             "the logs hold different numbers of samples in order (data_x.txt 1,000, data_y.txt "
                             "699, data_z.txt 1,000): showing the 699 all three hold"};
    QTest::newRow("many bad lines: a few said, the rest counted") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 0 && k > 990 ? std::string("noise\n") : r;
    }) << 990 << QStringList{"DIR/data_x.txt line 991: not a record (a sample number, a tab and a value)",
                             "DIR/data_x.txt line 992: not a record (a sample number, a tab and a value)",
                             "DIR/data_x.txt line 993: not a record (a sample number, a tab and a value)",
                             "DIR/data_x.txt line 994: not a record (a sample number, a tab and a value)",
                             "DIR/data_x.txt line 995: not a record (a sample number, a tab and a value)",
                             "DIR/data_x.txt: 5 more lines like these",
                             "the logs hold different numbers of samples in order (data_x.txt 990, data_y.txt "
                             "1,000, data_z.txt 1,000): showing the 990 all three hold"};
    QTest::newRow("being written: a last line without its end") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 2 && k == 1000 ? std::string("1000\t0.12") : r;
    }) << 999 << QStringList{"the logs hold different numbers of samples in order (data_x.txt 1,000, data_y.txt "
                             "1,000, data_z.txt 999): showing the 999 all three hold"};
    // Used to hide the extremes of the block they began.
    QTest::newRow("a value that is nan") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 1 && k == 497 ? std::string("497\tnan\n") : r;
    }) << 496 << QStringList{"DIR/data_y.txt line 497: a value that is not a finite number",
                             "the logs hold different numbers of samples in order (data_x.txt 1,000, data_y.txt "
                             "496, data_z.txt 1,000): showing the 496 all three hold"};
    QTest::newRow("a value that is infinite") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 2 && k == 600 ? std::string("600\t-inf\n") : r;
    }) << 599 << QStringList{"DIR/data_z.txt line 600: a value that is not a finite number",
                             "the logs hold different numbers of samples in order (data_x.txt 1,000, data_y.txt "
                             "1,000, data_z.txt 599): showing the 599 all three hold"};
    QTest::newRow("a negative sample number") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 0 && k == 800 ? std::string("-800\t0.5\n") : r;
    }) << 799 << QStringList{"DIR/data_x.txt line 800: a sample number out of range (0 to 9223372036854775806)",
                             "the logs hold different numbers of samples in order (data_x.txt 799, data_y.txt "
                             "1,000, data_z.txt 1,000): showing the 799 all three hold"};
    QTest::newRow("CR LF line ends") << Line([](int, SampleNumber, const std::string& r) {
        return r.substr(0, r.size() - 1) + "\r\n";
    }) << 1000 << QStringList();
}

// Each kind of damage is said with the file, the line and what was found,
// and the run is shown as far as the three logs agree.
void TestReview::damaged_logs_are_said()
{
    using Line = LogLine;
    QFETCH(Line, line);
    QFETCH(int, shown);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    write_logs(dir.path(), 1000, line);
    const RecordedRun run = read_folder(dir.path());
    QVERIFY(!run.unreadable);
    QCOMPARE(run.first, 1L);
    QCOMPARE(run.count, SampleNumber(shown));
    QStringList got;
    for (const std::string& s : run.said)
        got << QString::fromStdString(s).replace(dir.path(), "DIR");
    QCOMPARE(got, said);
    // The summary's blocks span exactly their records' values.
    for (int axis = 0; axis < 3; ++axis) {
        double low = 1e9, high = -1e9;
        for (SampleNumber k = 1; k <= block_sizes[0]; ++k) {
            low = std::min(low, recorded_value(k, axis));
            high = std::max(high, recorded_value(k, axis));
        }
        QCOMPARE(run.logs[axis].blocks[0][0].low, low);
        QCOMPARE(run.logs[axis].blocks[0][0].high, high);
    }
}

// The view stays within the run and at least ten samples wide; a zoom keeps
// the sample under the pointer where it is.
void TestReview::zooming_and_moving()
{
    RecordedRun run;
    run.count = 14'400'000;
    ReviewView view = whole_run(run);
    QCOMPARE(view.lower, 0L);
    QCOMPARE(view.upper, 14'399'999L);
    QCOMPARE(range_text(view, run), std::string("samples 1 to 14,400,000 of 14,400,000"));
    zoom_at(view, 0.5, 3'600'000);  // a quarter in: stays a quarter in
    QCOMPARE(view.lower, 1'800'000L);
    QCOMPARE(view.upper, 8'999'999L + 1);
    pan_by(view, -5'000'000);  // past the start: stops there
    QCOMPARE(view.lower, 0L);
    QCOMPARE(view.upper - view.lower, 7'200'000L);
    pan_by(view, 100'000'000);  // past the end
    QCOMPARE(view.upper, 14'399'999L);
    for (int step = 0; step < 100; ++step)
        zoom_at(view, 0.5, 10'000'000);
    QCOMPARE(view.upper - view.lower, narrowest_view);
    QVERIFY(view.lower <= 10'000'000 && view.upper >= 10'000'000);
    QCOMPARE(range_text(view, run), "samples " + grouped(view.lower + 1) + " to " + grouped(view.upper + 1)
                                        + " of 14,400,000");
    zoom_at(view, 1e9, 0);
    QCOMPARE(view.lower, 0L);
    QCOMPARE(view.upper, 14'399'999L);
    // A run of fewer samples than the narrowest view shows them all.
    run.count = 3;
    view = whole_run(run);
    QCOMPARE(view.upper - view.lower, narrowest_view);
    QCOMPARE(range_text(view, run), std::string("samples 1 to 3 of 3"));
}

void TestReview::pictures_at_any_zoom_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::newRow("the whole run: blocks of every size") << 0 << 299'999;
    QTest::newRow("the middle: blocks, and values at the edges") << 123'457 << 223'456;
    QTest::newRow("a few thousand: values in columns") << 150'003 << 155'500;
    QTest::newRow("ten thousand: the smallest blocks") << 150'003 << 160'100;
    QTest::newRow("single samples: the line through values") << 149'750 << 150'000;
}

// The picture at any zoom is the one a line through every sample in view
// leaves, give or take a pixel; no spike is lost.
void TestReview::pictures_at_any_zoom()
{
    QFETCH(int, lower);
    QFETCH(int, upper);
    QTemporaryDir dir;
    constexpr SampleNumber samples = 300'000;
    write_logs(dir.path(), samples);
    const RecordedRun run = read_folder(dir.path());
    QCOMPARE(run.count, samples);
    std::unique_ptr<QWidget> window(create_main_window());
    PlotPanels panels = build_plot_panels(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ReviewView view = whole_run(run);
    show_range(view, lower, upper);
    QCOMPARE(view.lower, SampleNumber(lower));
    QCOMPARE(view.upper, SampleNumber(upper));
    const ViewLines lines = view_lines(run, view, panels.columns);
    QVERIFY(lines.complete);
    QCOMPARE(lines.by_columns, upper - lower > panels.columns);
    show_lines(panels, lower, upper, lines.keys, lines.values, !lines.by_columns);
    for (QCustomPlot* plot : panels.panel)
        plot->replot(QCustomPlot::rpImmediateRefresh);

    QVector<double> keys, values[3];
    for (SampleNumber x = std::max(0, lower - 1); x <= std::min<SampleNumber>(samples - 1, upper + 1); ++x) {
        keys << double(x);
        for (int axis = 0; axis < 3; ++axis)
            values[axis] << recorded_value(x + 1, axis);
    }
    ReferencePanels reference = make_reference_panels();
    QVERIFY(reference.window);
    draw_every_point(reference, lower, upper, keys, values);
    QVERIFY(lines_look_alike(panels, reference));
}

void TestReview::any_first_number_data()
{
    QTest::addColumn<SampleNumber>("first");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("said");  // with DIR for the folder
    // Used to crash the window: its first sample is drawn at -1.
    QTest::newRow("from 0") << SampleNumber(0) << 1000 << QStringList();
    QTest::newRow("from 1,000,000") << SampleNumber(1'000'000) << 1000 << QStringList();
    // The largest number has no next; it used to overflow.
    QStringList largest;
    for (const char* log : {"data_x.txt", "data_y.txt", "data_z.txt"})
        largest << QString("DIR/%1 line 1000: a sample number out of range (0 to 9223372036854775806)").arg(log);
    QTest::newRow("up to the largest number") << std::numeric_limits<SampleNumber>::max() - 999 << 999 << largest;
}

// Logs numbered from any first number are read from it and drawn.
void TestReview::any_first_number()
{
    QFETCH(SampleNumber, first);
    QFETCH(int, shown);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    write_logs(dir.path(), 1000, [first](int, SampleNumber k, const std::string& r) {
        return std::to_string(first - 1 + k) + r.substr(r.find('\t'));
    });
    const RecordedRun run = read_folder(dir.path());
    QVERIFY(!run.unreadable);
    QCOMPARE(run.first, first);
    QCOMPARE(run.count, SampleNumber(shown));
    QStringList got;
    for (const std::string& s : run.said)
        got << QString::fromStdString(s).replace(dir.path(), "DIR");
    QCOMPARE(got, said);
    const Ran ran = review(dir.path(), {"--png", QDir(dir.path()).filePath("run.png")});
    QCOMPARE(ran.status, 0);
    QCOMPARE(QImage(QDir(dir.path()).filePath("run.png")).size(), QSize(900, 600));
}

void TestReview::the_program_data()
{
    QTest::addColumn<QString>("logs");  // whole, empty, the log left out, or the damage made
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");  // DIR for the folder
    QTest::newRow("a picture of the whole run") << "whole" << QStringList{"--png", "DIR/run.png"} << 0 << "";
    QTest::newRow("a picture of a stretch") << "whole" << QStringList{"--from", "100", "--to", "300", "--png", "DIR/run.png"}
                                            << 0 << "";
    QTest::newRow("--to past the run") << "whole" << QStringList{"--from", "100", "--to", "3000", "--png", "DIR/run.png"}
                                       << 2 << "--from 100 --to 3000: the run holds samples 1 to 1,000\n";
    QTest::newRow("--from and --to reversed") << "whole" << QStringList{"--from", "300", "--to", "100"} << 2
                                              << "accel-plot: --from 300 --to 100: the first sample shown comes before the "
                                                 "last (accel-plot --help lists the options)\n";
    QTest::newRow("--from not a sample number") << "whole" << QStringList{"--from", "0"} << 2
                                                << "accel-plot: --from 0: a sample number is a whole number from 1 "
                                                   "(accel-plot --help lists the options)\n";
    QTest::newRow("--png to a folder that is not there")
        << "whole" << QStringList{"--png", "DIR/none/run.png"} << 1 << "cannot write DIR/none/run.png: ";
    QTest::newRow("a log missing") << "no data_z.txt" << QStringList{"--png", "DIR/run.png"} << 1
                                   << "cannot read DIR/data_z.txt: No such file or directory\n";
    // A FIFO used to hold the reading for ever, and the window with it.
    QTest::newRow("a FIFO in a log's place") << "FIFO" << QStringList{"--png", "DIR/run.png"} << 1
                                             << "cannot read DIR/data_y.txt: it is not a regular file (a FIFO, a device "
                                                "or a socket)\n";
    QTest::newRow("a device in a log's place") << "device" << QStringList{"--png", "DIR/run.png"} << 1
                                               << "cannot read DIR/data_y.txt: it is not a regular file (a FIFO, a "
                                                  "device or a socket)\n";
    QTest::newRow("an empty run") << "empty" << QStringList{"--png", "DIR/run.png"} << 1
                                  << "the run in DIR is empty: its logs hold no samples\n";
    // Used to say the run was empty, with status 0.
    QTest::newRow("a bad first line") << "bad first line" << QStringList{"--png", "DIR/run.png"} << 1
                                      << "DIR/data_y.txt line 1: not a record (a sample number, a tab and a value)\n"
                                         "the logs hold different numbers of samples in order (data_x.txt 1,000, "
                                         "data_y.txt 0, data_z.txt 1,000): showing the 0 all three hold\n"
                                         "nothing to show: no sample is in all three logs in order\n";
    QTest::newRow("logs that start at different samples") << "different starts" << QStringList{"--png", "DIR/run.png"}
                                                          << 1 << "the logs start at different samples (1, 1, 2)\n"
                                                                  "nothing to show: no sample is in all three logs in order\n";
    QTest::newRow("--png without --review is refused") << "whole" << QStringList{"--png", "DIR/run.png", "--no-review"}
                                                       << 2 << "accel-plot: --png is for --review (accel-plot --help lists the options)\n";
}

// The program as a script runs it: a picture and status 0, or one line
// that says what is wrong and its status.
void TestReview::the_program()
{
    QFETCH(QString, logs);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, err);
    QTemporaryDir dir;
    write_logs(dir.path(), logs == "empty" ? 0 : 1000, [&logs](int axis, SampleNumber k, const std::string& r) {
        if (logs == "bad first line" && axis == 1 && k == 1)
            return std::string("noise\n");
        return logs == "different starts" && axis == 2 && k == 1 ? std::string() : r;
    });
    if (logs == "no data_z.txt")
        QVERIFY(QFile::remove(QDir(dir.path()).filePath("data_z.txt")));
    const QString y = QDir(dir.path()).filePath("data_y.txt");
    if (logs == "FIFO") {
        QVERIFY(QFile::remove(y));
        QCOMPARE(::mkfifo(y.toLocal8Bit().constData(), 0600), 0);
    }
    if (logs == "device") {
        QVERIFY(QFile::remove(y));
        QVERIFY(QFile::link("/dev/zero", y));
    }
    options.replaceInStrings("DIR", dir.path());
    Ran ran;
    if (options.removeAll("--no-review")) {
        QProcess program;
        program.start(qEnvironmentVariable("ACCEL_PLOT"), options);
        QVERIFY(program.waitForFinished(60000));
        ran.status = program.exitCode();
        ran.err = QString::fromLocal8Bit(program.readAllStandardError());
    } else {
        ran = review(dir.path(), options);
    }
    ran.err.replace(dir.path(), "DIR");
    QCOMPARE(ran.status, status);
    if (err.endsWith(": "))
        QVERIFY2(ran.err.startsWith(err) && ran.err.count('\n') == 1, qPrintable(ran.err));
    else
        QCOMPARE(ran.err, err);
    const QString png = QDir(dir.path()).filePath("run.png");
    QCOMPARE(QFile::exists(png), status == 0);
    if (status == 0) {
        const QImage picture(png);
        QCOMPARE(picture.size(), QSize(900, 600));
    }
    // Nothing is written to the run's folder but the picture asked for.
    QStringList expected = {"data_x.txt", "data_y.txt", "data_z.txt"};
    if (logs == "no data_z.txt")
        expected.removeLast();
    if (logs == "FIFO")
        expected.removeAt(1);  // not of the kind listed
    if (status == 0)
        expected << "run.png";
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

// A run still being recorded: the three logs grow while they are read, a
// record at a time each, as the program's writer adds them. What they hold
// when read is shown; at most the logs' lengths differ by the records being
// added, and that is said.
void TestReview::a_run_being_recorded()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 200'000);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const char* const names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
        std::ofstream logs[3];
        for (int axis = 0; axis < 3; ++axis)
            logs[axis].open(QDir(dir.path()).filePath(names[axis]).toStdString(), std::ios::binary | std::ios::app);
        for (SampleNumber k = 200'001; !done; ++k) {
            for (int axis = 0; axis < 3; ++axis) {
                logs[axis] << k << '\t' << recorded_value(k, axis) << '\n';
                logs[axis].flush();
            }
        }
    });
    const Ran ran = review(dir.path(), {"--png", QDir(dir.path()).filePath("run.png")});
    done = true;
    writer.join();
    QCOMPARE(ran.status, 0);
    for (const QString& line : ran.err.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith("the logs hold different numbers of samples in order"), qPrintable(line));
    QCOMPARE(QImage(QDir(dir.path()).filePath("run.png")).size(), QSize(900, 600));
}

QTEST_MAIN(TestReview)
#include "tst_review.moc"
