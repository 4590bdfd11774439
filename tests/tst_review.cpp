// Looking at a recorded run again: its logs read and summarised, what is
// wrong with them said, the pictures at any zoom, and the program's --review.
#include "line_gaps.h"
#include "picture_compare.h"
#include "recorded_logs.h"
#include "display/axis_ticks.h"
#include "console/console.h"
#include "display/panels/main_window.h"
#include "run_files/format_value.h"
#include "review/detail_reading.h"
#include "run_files/log_reading.h"
#include "review/pointer_reading.h"
#include "review/time_axis.h"
#include "review/review_view.h"
#include "review/run_opening.h"
#include "run_files/record_form.h"
#include "review/run_info.h"
#include "review/run_places.h"
#include "review/run_reading.h"
#include "review/spectra/stretch_spectrum.h"
#include "review/window/review_state.h"
#include "review/window/review_window.h"
#include "display/panels/views.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <functional>
#include <limits>
#include <new>
#include <sstream>

#include <sys/stat.h>

// While set, allocations of a size in [from, below) fail: the reading short
// of memory, at a place a test chooses.
static std::atomic<std::size_t> failing_from{0}, failing_below{0};

// Each form is replaced: a sanitizer's runtime has its own of each.
void* operator new(std::size_t size)
{
    if (size >= failing_from.load(std::memory_order_relaxed) && size < failing_below.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

std::unique_ptr<RecordedRun> read_folder(const QString& folder)
{
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    auto run = std::make_unique<RecordedRun>();
    read_run(*run, folder.toStdString(), progress, stop);
    return run;
}

// "1-500 502-1000": the run's stretches of samples in all three logs.
QString stretches_of(RecordedRun& run)
{
    const RunShown shown = run_shown(run);
    QStringList stretches;
    for (std::size_t i = 0; i < shown.stretches; ++i) {
        const Stretch& s = at(run.stretches, i);
        stretches << QString("%1-%2").arg(s.first).arg(s.first + stretch_count(run, shown, i) - 1);
    }
    return stretches.join(' ');
}

// Every block of the summary spans exactly its samples' values.
void check_blocks(RecordedRun& run)
{
    const RunShown shown = run_shown(run);
    QVERIFY(shown.done);
    for (std::size_t i = 0; i < shown.stretches; ++i) {
        const Stretch& s = at(run.stretches, i);
        for (int level = 0; level < block_levels; ++level) {
            const SampleNumber size = run.block_size[level];
            for (SampleNumber from = 0; from < s.count; from += size) {
                const BlockSpan& span = at(run.blocks[level], s.block[level] + std::size_t(from / size));
                for (int axis = 0; axis < 3; ++axis) {
                    double low = 1e9, high = -1e9;
                    for (SampleNumber k = s.first + from; k < s.first + std::min(from + size, s.count); ++k) {
                        low = std::min(low, recorded_value(k, axis));
                        high = std::max(high, recorded_value(k, axis));
                    }
                    QCOMPARE(span.low[axis], low);
                    QCOMPARE(span.high[axis], high);
                }
            }
        }
    }
}

QStringList said_in(const RecordedRun& run, const QString& folder)
{
    QStringList said;
    for (const std::string& s : run.said)
        said << QString::fromStdString(s).replace(folder, "DIR");
    return said;
}

// Holds the detail reading's reads until let go, to look at the frame drawn
// meanwhile.
void hold_detail(DetailReading& reading, bool held)
{
    std::lock_guard<std::mutex> lock(reading.mutex);
    reading.held = held;
    reading.wake.notify_all();
}

struct Ran {
    int status = -1;
    QString out;
    QString err;
};

// A review in this process, as --png runs it: its status, what it said,
// the picture it wrote, and its window, with the panels shown and the
// notes beside them.
struct WindowReview {
    int status = -1;
    QString said;
    QImage picture;
    std::unique_ptr<QWidget> window;
    QLabel* notes = nullptr;
    QList<QCustomPlot*> shown;
};

WindowReview review_in_a_window(const ReviewRequest& request)
{
    WindowReview reviewed;
    std::ostringstream echo, messages;
    Console console;
    open_console(console, echo, messages);
    reviewed.window.reset(create_main_window());
    reviewed.notes = add_status_area(reviewed.window.get());
    reviewed.status = review_run(request, console, reviewed.window.get(), reviewed.notes);
    end_console(console);
    reviewed.said = QString::fromStdString(messages.str());
    for (QCustomPlot* plot : reviewed.window->findChildren<QCustomPlot*>())
        if (plot->isVisible())
            reviewed.shown << plot;
    if (!request.png.empty())
        reviewed.picture = QImage(QString::fromStdString(request.png));
    return reviewed;
}

Ran review(const QString& folder, const QStringList& more = {})
{
    QProcess program;
    program.start(qEnvironmentVariable("ACCEL_PLOT"), QStringList{"--review", folder} + more);
    Ran ran;
    if (!program.waitForFinished(60000))
        return ran;
    ran.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    ran.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(program.readAllStandardError());
    return ran;
}

// A run of n samples with a 500 Hz tone on X from sample from + 1 to to,
// and a whisper on every axis.
void write_tone_on_x(const QString& folder, SampleNumber n, SampleNumber from, SampleNumber to)
{
    write_logs(folder, n, [&](int axis, SampleNumber k, const std::string&) {
        const double tone = axis == 0 && k > from && k <= to ? 0.1 * std::sin(2 * M_PI * 500 * double(k) / 4000) : 0;
        return std::to_string(k) + "\t" + format_value(tone + 0.0002 * std::sin(double(k) * 2.3 + axis)) + "\n";
    });
}

// Its spectrogram view, at 4000 Hz in segments of 256.
ReviewRequest spectrogram_of(const QString& folder)
{
    ReviewRequest request;
    request.folder = folder.toStdString();
    request.rate_hz = 4000;
    request.view = spectrogram_view;
    request.segment = 256;
    return request;
}

}

class TestReview : public QObject {
    Q_OBJECT
private slots:
    void damaged_logs_are_said_data();
    void damaged_logs_are_said();
    void values_as_written_data();
    void values_as_written();
    void gaps_data();
    void gaps();
    void zooming_and_moving();
    void pictures_at_any_zoom_data();
    void pictures_at_any_zoom();
    void short_of_memory_data();
    void short_of_memory();
    void the_kept_summary();
    void two_reviews_of_one_run_at_once();
    void a_stretch_of_logs_changed_since_they_were_read();
    void drawn_from_the_blocks_while_the_values_are_read();
    void any_first_number_data();
    void any_first_number();
    void the_program_data();
    void the_program();
    void a_run_being_recorded();
    void what_the_run_was_data();
    void what_the_run_was();
    void outputs_with_no_display_data();
    void outputs_with_no_display();
    void a_missing_folder_said_once();
    void info_into_a_full_standard_output();
    void a_stretch_for_other_tools_data();
    void a_stretch_for_other_tools();
    void what_the_pointer_reads();
    void the_time_axis_data();
    void the_time_axis();
    void no_line_across_a_pause();
    void times_of_numbers_far_apart();
    void samples_timed_from_a_time_file_data();
    void samples_timed_from_a_time_file();
    void a_pause_takes_its_time_in_the_picture();
    void the_spectrum_view_shows_each_tone_at_its_frequency();
    void the_spectrogram_lights_a_tone_from_start_to_stop();
    void the_whole_runs_spectrogram_comes_with_its_first_read();
    void a_spectrogram_picture_waits_for_the_first_reads_last_segments();
    void the_pointer_reads_the_view_after_the_wheel();
    void every_column_reads_as_drawn_data();
    void every_column_reads_as_drawn();
    void the_pointer_reads_every_column_of_a_time_axis();
    void each_axis_says_what_it_shows_data();
    void each_axis_says_what_it_shows();
    void a_stretch_too_short_says_so_in_the_panels();
    void short_of_memory_for_the_whole_runs_spectrogram();
};

void TestReview::damaged_logs_are_said_data()
{
    using Line = LogLine;
    QTest::addColumn<Line>("line");
    QTest::addColumn<QString>("stretches");
    QTest::addColumn<QStringList>("said");  // with DIR for the folder
    auto at = [](int axis, SampleNumber k, std::string text) {
        return Line([=](int a, SampleNumber n, const std::string& r) { return a == axis && n == k ? text : r; });
    };
    const auto left_out = [](const char* samples, const char* in, const char* not_in, bool between = true) {
        return QString("%1 not in all three logs (in %2, not in %3): left out%4")
            .arg(samples, in, not_in, between ? ", drawn as a break" : "");
    };
    QTest::newRow("whole") << Line() << "1-1000" << QStringList();
    QTest::newRow("not a record") << at(1, 501, "501 0.5\n") << "1-500 502-1000"
                                  << QStringList{"DIR/data_y.txt line 501: not a record (a sample number, a tab and a value)",
                                                 left_out("sample 501 is", "data_x.txt and data_z.txt", "data_y.txt")};
    // Used to stop the run there.
    QTest::newRow("a word for a value") << at(0, 800, "800\tabc\n") << "1-799 801-1000"
                                        << QStringList{"DIR/data_x.txt line 800: not a record (a sample number, a tab and a value)",
                                                       left_out("sample 800 is", "data_y.txt and data_z.txt", "data_x.txt")};
    QTest::newRow("one log lacks two numbers") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 2 && (k == 501 || k == 502) ? std::string() : r;
    }) << "1-500 503-1000" << QStringList{left_out("samples 501 to 502 are", "data_x.txt and data_y.txt", "data_z.txt")};
    QTest::newRow("a number again") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 0 && k == 301 ? "300\t0.5\n" + r : r;
    }) << "1-1000"
                                    << QStringList{"DIR/data_x.txt line 301: sample 300 again"};
    QTest::newRow("a number out of order") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 2 && k == 301 ? "250\t0.5\n" + r : r;
    }) << "1-1000"
                                           << QStringList{"DIR/data_z.txt line 301: sample 250 after sample 300: out of order"};
    QTest::newRow("a record cut off") << at(1, 700, "700\t0.2\t(cut off)\n") << "1-699 701-1000"
                                      << QStringList{"DIR/data_y.txt line 700: a record cut off while it was written, marked \"(cut off)\"",
                                                     left_out("sample 700 is", "data_x.txt and data_z.txt", "data_y.txt")};
    // The writer's own mend: nothing is lost.
    QTest::newRow("a record cut off, then written again") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 1 && k == 700 ? "70\t(cut off)\n" + r : r;
    }) << "1-1000" << QStringList();
    QTest::newRow("many bad lines: a few said, the rest counted") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 0 && k > 990 ? std::string("noise\n") : r;
    }) << "1-990" << QStringList{"DIR/data_x.txt line 991: not a record (a sample number, a tab and a value)",
                                 "DIR/data_x.txt line 992: not a record (a sample number, a tab and a value)",
                                 "DIR/data_x.txt line 993: not a record (a sample number, a tab and a value)",
                                 "DIR/data_x.txt line 994: not a record (a sample number, a tab and a value)",
                                 "DIR/data_x.txt line 995: not a record (a sample number, a tab and a value)",
                                 "DIR/data_x.txt: 5 more lines like these",
                                 left_out("samples 991 to 1000 are", "data_y.txt and data_z.txt", "data_x.txt", false)};
    QTest::newRow("being written: a last line without its end") << at(2, 1000, "1000\t0.12") << "1-999"
        << QStringList{left_out("sample 1000 is", "data_x.txt and data_y.txt", "data_z.txt", false)};
    // Used to hide the extremes of the block they began.
    QTest::newRow("a value that is nan") << at(1, 497, "497\tnan\n") << "1-496 498-1000"
                                         << QStringList{"DIR/data_y.txt line 497: a value that is not a finite number",
                                                        left_out("sample 497 is", "data_x.txt and data_z.txt", "data_y.txt")};
    QTest::newRow("a value that is infinite") << at(2, 600, "600\t-inf\n") << "1-599 601-1000"
                                              << QStringList{"DIR/data_z.txt line 600: a value that is not a finite number",
                                                             left_out("sample 600 is", "data_x.txt and data_y.txt", "data_z.txt")};
    QTest::newRow("a negative sample number") << at(0, 800, "-800\t0.5\n") << "1-799 801-1000"
        << QStringList{"DIR/data_x.txt line 800: a sample number out of range (0 to 9223372036854775806)",
                       left_out("sample 800 is", "data_y.txt and data_z.txt", "data_x.txt")};
    // A crash can leave a long run of NULs: said once, passed over, never held.
    QTest::newRow("a line longer than 4 KiB") << at(1, 300, std::string(100'000, '\0') + "\n") << "1-299 301-1000"
        << QStringList{"DIR/data_y.txt line 300: a line longer than 4096 bytes: not a record",
                       left_out("sample 300 is", "data_x.txt and data_z.txt", "data_y.txt")};
    QTest::newRow("a long tail with no line end") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 2 && k == 1000 ? r + std::string(3'000'000, '\0') : r;
    }) << "1-1000"
        << QStringList{"DIR/data_z.txt line 1001: a line longer than 4096 bytes: not a record"};
    QTest::newRow("CR LF line ends") << Line([](int, SampleNumber, const std::string& r) {
        return r.substr(0, r.size() - 1) + "\r\n";
    }) << "1-1000" << QStringList();
}

// Each kind of damage is said with the file, the line and what was found;
// the sample is left out of all three logs and the rest of the run shown.
void TestReview::damaged_logs_are_said()
{
    using Line = LogLine;
    QFETCH(Line, line);
    QFETCH(QString, stretches);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    write_logs(dir.path(), 1000, line);
    const std::unique_ptr<RecordedRun> run = read_folder(dir.path());
    QVERIFY(!run->unreadable);
    QCOMPARE(stretches_of(*run), stretches);
    QCOMPARE(said_in(*run, dir.path()), said);
    check_blocks(*run);
}

void TestReview::values_as_written_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("the recorder's form") << QByteArray("-0.123456");
    // A multiplication by 1e-6 would be one unit off.
    QTest::newRow("a small one") << QByteArray("0.000005");
    QTest::newRow("zero below zero") << QByteArray("-0");
    QTest::newRow("fifteen digits") << QByteArray("12345.6789012345");
    QTest::newRow("sixteen digits") << QByteArray("1234567.890123456");
    QTest::newRow("a point first") << QByteArray(".5");
    QTest::newRow("a point last") << QByteArray("5.");
    QTest::newRow("an exponent") << QByteArray("2.5e-3");
    QTest::newRow("the nearest double lies between two") << QByteArray("0.1000000000000001");
    QTest::newRow("a whole number") << QByteArray("400000000000000");
    QTest::newRow("the largest double") << QByteArray("1.7976931348623157e308");
    QTest::newRow("below the smallest normal") << QByteArray("4.9e-324");
}

// Each form of a value reads as the text says, exactly, whether its line
// comes whole or in pieces.
void TestReview::values_as_written()
{
    QFETCH(QByteArray, value);
    const QByteArray text = "7\t1.5\n8\t" + value + "\n9\t2\n";
    const double expected = std::strtod(value.constData(), nullptr);
    for (std::size_t piece : {std::size_t(text.size()), std::size_t(1), std::size_t(3)}) {
        LogScan scan;
        std::vector<LogRecord> records;
        for (std::size_t at = 0; at < std::size_t(text.size()); at += piece)
            scan_bytes(scan, text.constData() + at, std::min(piece, std::size_t(text.size()) - at), records);
        QVERIFY(!scan_end(scan));
        QVERIFY2(scan.problems.empty(), scan.problems.empty() ? "" : scan.problems[0].c_str());
        QCOMPARE(records.size(), std::size_t(3));
        QCOMPARE(records[1].number, SampleNumber(8));
        QCOMPARE(records[1].offset, 6LL);
        QCOMPARE(records[2].offset, 6LL + value.size() + 3);
        QVERIFY2(std::memcmp(&records[1].value, &expected, sizeof expected) == 0,
                 qPrintable(QString::number(records[1].value, 'g', 17)));
    }
}

void TestReview::gaps_data()
{
    using Line = LogLine;
    QTest::addColumn<Line>("line");
    QTest::addColumn<SampleNumber>("samples");
    QTest::addColumn<QString>("stretches");
    QTest::addColumn<QStringList>("said");
    // Samples given up after a long full disk, alike in all three.
    QTest::newRow("given up alike in all three") << Line([](int, SampleNumber k, const std::string& r) {
        return k >= 40'000 && k < 60'000 ? std::string() : r;
    }) << SampleNumber(100'000) << "1-39999 60000-100000"
       << QStringList{"samples 40000 to 59999 are in none of the logs: a gap, drawn as a break"};
    // A log removed while recording is made again with the samples after.
    QTest::newRow("a log made again mid-run") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 0 && k <= 50'000 ? std::string() : r;
    }) << SampleNumber(100'000) << "50001-100000"
       << QStringList{"samples 1 to 50000 are not in all three logs (in data_y.txt and data_z.txt, not in data_x.txt): left out"};
    QTest::newRow("a log lacking many numbers: a few said, the rest counted") << Line([](int axis, SampleNumber k, const std::string& r) {
        return axis == 1 && k % 10'000 == 5000 ? std::string() : r;
    }) << SampleNumber(100'000) << "1-4999 5001-14999 15001-24999 25001-34999 35001-44999 45001-54999 55001-64999 "
                                   "65001-74999 75001-84999 85001-94999 95001-100000"
       << QStringList{"sample 5000 is not in all three logs (in data_x.txt and data_z.txt, not in data_y.txt): left out, drawn as a break",
                      "sample 15000 is not in all three logs (in data_x.txt and data_z.txt, not in data_y.txt): left out, drawn as a break",
                      "sample 25000 is not in all three logs (in data_x.txt and data_z.txt, not in data_y.txt): left out, drawn as a break",
                      "sample 35000 is not in all three logs (in data_x.txt and data_z.txt, not in data_y.txt): left out, drawn as a break",
                      "sample 45000 is not in all three logs (in data_x.txt and data_z.txt, not in data_y.txt): left out, drawn as a break",
                      "5 more stretches like these"};
    QTest::newRow("logs apart: each lacks some of the others'") << Line([](int axis, SampleNumber k, const std::string& r) {
        return (axis == 0 && k >= 30'000 && k < 30'100) || (axis == 2 && k >= 30'050 && k < 30'200) ? std::string() : r;
    }) << SampleNumber(100'000) << "1-29999 30200-100000"
       << QStringList{"samples 30000 to 30199 are not in all three logs (data_x.txt holds 100, data_y.txt 200, data_z.txt "
                      "50 of them): left out, drawn as a break"};
    // A pixel column's place of a sample was its offset times the width,
    // which overflowed across a gap of nearly every number.
    QTest::newRow("a gap of a hundred thousand million million") << Line([](int axis, SampleNumber k, const std::string& r) {
        const SampleNumber n = k + 100'000'000'000'000'000;
        return k <= 500 ? r : std::to_string(n) + "\t" + format_value(recorded_value(n, axis)) + "\n";
    }) << SampleNumber(1000) << "1-500 100000000000000501-100000000000001000"
       << QStringList{"samples 501 to 100000000000000500 are in none of the logs: a gap, drawn as a break"};
}

// A stretch missing from the logs is said once by its numbers and drawn as
// a break: no line across it, a mark on the axis in it, the samples after
// it drawn as they are.
void TestReview::gaps()
{
    using Line = LogLine;
    QFETCH(Line, line);
    QFETCH(SampleNumber, samples);
    QFETCH(QString, stretches);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    write_logs(dir.path(), samples, line);
    const std::unique_ptr<RecordedRun> run = read_folder(dir.path());
    QCOMPARE(stretches_of(*run), stretches);
    QCOMPARE(said_in(*run, dir.path()), said);
    check_blocks(*run);

    const RunShown shown = run_shown(*run);
    const ReviewView view = whole_run(shown);
    constexpr int width = 830;
    for (bool exact : {false, true}) {
        OpenLogs logs;
        const ViewLines lines = view_lines(*run, shown, view, width, exact ? &logs : nullptr);
        QVERIFY(lines.complete);
        // The line is broken once between each two stretches, with a mark
        // between them, and nowhere else.
        std::vector<double> break_keys;
        for (std::size_t i = 0; i < lines.values[0].size(); ++i)
            if (std::isnan(lines.values[0][i]))
                break_keys.push_back(lines.keys[0][i]);
        QCOMPARE(break_keys.size() + 1, std::size_t(shown.stretches));
        QCOMPARE(lines.breaks.size() + 1, std::size_t(shown.stretches));
        for (std::size_t i = 0; i + 1 < shown.stretches; ++i) {
            const double end = double(at(run->stretches, i).first - 1 + at(run->stretches, i).count - 1);
            const double next = double(at(run->stretches, i + 1).first - 1);
            QVERIFY(break_keys[i] > end - double(view.upper - view.lower) / width && break_keys[i] < next + 1);
            QVERIFY2(lines.breaks[i] > end && lines.breaks[i] < next, qPrintable(QString::number(lines.breaks[i])));
        }
        // Every stretch is drawn to its end: the line reaches the run's last sample.
        const double last = lines.keys[0].back();
        QVERIFY(last >= double(view.last_x) - double(view.upper - view.lower) / width);
    }
}

// The view stays within the run and at least ten samples wide; a zoom keeps
// the sample under the pointer where it is.
void TestReview::zooming_and_moving()
{
    RunShown run;
    run.stretches = 1;
    run.count = 14'400'000;
    run.first = 1;
    run.last = 14'400'000;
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
    QCOMPARE(range_text(view, run), "samples " + grouped_digits(view.lower + 1) + " to " + grouped_digits(view.upper + 1)
                                        + " of 14,400,000");
    zoom_at(view, 1e9, 0);
    QCOMPARE(view.lower, 0L);
    QCOMPARE(view.upper, 14'399'999L);
    // A run of fewer samples than the narrowest view shows them all.
    run.count = 3;
    run.last = 3;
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
    const std::unique_ptr<RecordedRun> run = read_folder(dir.path());
    const RunShown shown = run_shown(*run);
    QCOMPARE(shown.count, samples);
    std::unique_ptr<QWidget> window(create_main_window());
    PlotPanels panels = build_plot_panels(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ReviewView view = whole_run(shown);
    show_range(view, lower, upper);
    QCOMPARE(view.lower, SampleNumber(lower));
    QCOMPARE(view.upper, SampleNumber(upper));
    OpenLogs logs;
    const ViewLines lines = view_lines(*run, shown, view, panels.columns, &logs);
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

// After a first read the run's summary is kept in the cache folder and used
// while the logs stay as they were: a grown log is read again, a damaged
// summary is said and not used, --no-cache reads the logs and keeps nothing.
void TestReview::short_of_memory_data()
{
    QTest::addColumn<std::size_t>("from");
    QTest::addColumn<std::size_t>("below");
    // A batch of a 64 KiB read's records, on a log's own thread.
    QTest::newRow("a log's batch of records") << std::size_t(100'000) << std::size_t(200'000);
    // A page of the summary's blocks, on the thread that joins the logs.
    QTest::newRow("a page of the summary") << std::size_t(1'000'000) << std::numeric_limits<std::size_t>::max();
}

// An allocation that fails ends the reading with one line, and nothing of
// the run is shown as if it were all.
void TestReview::short_of_memory()
{
    QFETCH(std::size_t, from);
    QFETCH(std::size_t, below);
    QTemporaryDir dir;
    write_logs(dir.path(), 100'000);
    failing_from = from;
    failing_below = below;
    const std::unique_ptr<RecordedRun> run = read_folder(dir.path());
    failing_from = 0;
    failing_below = 0;
    QVERIFY(run->unreadable);
    QCOMPARE(said_in(*run, dir.path()), QStringList{"not enough memory to read the run in DIR"});
    QVERIFY(run_shown(*run).done);
}

// Two reviews of one run started together each keep its summary under a
// part of their own: neither says a fault, and a third opens from it whole.
void TestReview::two_reviews_of_one_run_at_once()
{
    QTemporaryDir dir, cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    write_logs(dir.path(), 300'000);
    QDir kept(QDir(cache.path()).filePath("accel-plot"));
    for (int time = 0; time < 10; ++time) {
        QVERIFY(kept.removeRecursively() || !kept.exists());
        QProcess reviews[2];
        for (QProcess& review : reviews)
            review.start(qEnvironmentVariable("ACCEL_PLOT"), {"--review", dir.path(), "--info"});
        for (QProcess& review : reviews) {
            QVERIFY(review.waitForFinished(60000));
            QCOMPARE(review.exitCode(), 0);
            QCOMPARE(QString::fromLocal8Bit(review.readAllStandardError()), QString());
        }
        QCOMPARE(kept.entryList({"*.summary"}, QDir::Files).size(), 1);
        QCOMPARE(kept.entryList({"*.part"}, QDir::Files), QStringList());
        std::atomic<long long> progress{0};
        std::atomic<bool> stop{false};
        RecordedRun third;
        QVERIFY(!open_run(third, dir.path().toStdString(), true, progress, stop));
        QCOMPARE(said_in(third, dir.path()), QStringList());
        QCOMPARE(run_shown(third).count, SampleNumber(300'000));
    }
    qunsetenv("XDG_CACHE_HOME");
}

// A stretch read at the places the first read found: from logs that grew
// (a run still recorded) as they are, from logs recorded again over the
// run (the same files emptied and written anew, or other files) not at all,
// and said, where it used to read the new run from its start.
void TestReview::a_stretch_of_logs_changed_since_they_were_read()
{
    QTemporaryDir dir;
    write_tone_on_x(dir.path(), 40'000, 0, 40'000);
    const std::unique_ptr<RecordedRun> run = read_folder(dir.path());
    const RunShown shown = run_shown(*run);
    SpectrumRequest request;
    request.folder = dir.path().toStdString();
    request.from = 20'001;
    request.to = 30'000;
    request.segment = 256;
    request.rate_hz = 4000;
    request.place = place_of(*run, shown, request.from);
    QVERIFY(stretch_spectrum(request).ok);

    // Grown: the stretch is where it was.
    for (const char* name : {"data_x.txt", "data_y.txt", "data_z.txt"}) {
        QFile log(QDir(dir.path()).filePath(name));
        QVERIFY(log.open(QIODevice::Append));
        log.write("40001\t0.0\n");
    }
    const StretchSpectrum grown = stretch_spectrum(request);
    QVERIFY(grown.ok);
    QCOMPARE(grown.segments, 77);

    // Recorded again, in the same files and in new ones.
    for (bool same_files : {true, false}) {
        if (!same_files)
            for (const char* name : {"data_x.txt", "data_y.txt", "data_z.txt"})
                QVERIFY(QFile::remove(QDir(dir.path()).filePath(name)));
        write_logs(dir.path(), 50'000, [](int, SampleNumber k, const std::string&) {
            return std::to_string(k) + "\t" + format_value(std::sin(double(k))) + "\n";
        });
        const StretchSpectrum changed = stretch_spectrum(request);
        QVERIFY(!changed.ok);
        QCOMPARE(changed.segments, 0);
        QCOMPARE(changed.said, std::vector<std::string>{logs_changed_text});
    }
}

void TestReview::the_kept_summary()
{
    QTemporaryDir dir, cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    write_logs(dir.path(), 5000, [](int axis, SampleNumber k, const std::string& r) {
        return axis == 1 && k == 2000 ? std::string("noise\n") : r;
    });
    struct Opened {
        std::unique_ptr<RecordedRun> run = std::make_unique<RecordedRun>();
        long long read = 0;  // bytes read from the logs
    };
    auto open = [&](bool use_cache) {
        Opened opened;
        std::atomic<long long> progress{0};
        std::atomic<bool> stop{false};
        open_run(*opened.run, dir.path().toStdString(), use_cache, progress, stop);
        opened.read = progress;
        return opened;
    };
    const QDir kept(QDir(cache.path()).filePath("accel-plot"));
    auto summaries = [&] { return kept.entryList({"*.summary"}, QDir::Files); };

    const Opened first = open(true);
    QVERIFY(first.read > 0);
    QCOMPARE(summaries().size(), 1);
    const QStringList said = said_in(*first.run, dir.path());
    QCOMPARE(said.size(), 2);
    Opened again = open(true);
    QCOMPARE(again.read, 0LL);
    QCOMPARE(stretches_of(*again.run), stretches_of(*first.run));
    QCOMPARE(said_in(*again.run, dir.path()), said);
    check_blocks(*again.run);
    // Its folder typed another way: what was said names the logs as typed now.
    {
        RecordedRun other;
        std::atomic<long long> progress{0};
        std::atomic<bool> stop{false};
        QVERIFY(!open_run(other, (dir.path() + "/.").toStdString(), true, progress, stop));
        QCOMPARE(said_in(other, dir.path() + "/."), said);
    }

    // Each byte of it damaged in turn would be a long test: a few places,
    // the header, the blocks and the end.
    const QString path = kept.filePath(summaries().first());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    for (qsizetype at : {qsizetype(20), whole.size() / 2, whole.size() - 3}) {
        QByteArray damaged = whole;
        damaged[at] = char(damaged[at] ^ 0x10);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        again = open(true);
        QVERIFY(again.read > 0);
        QCOMPARE(stretches_of(*again.run), stretches_of(*first.run));
        QCOMPARE(said_in(*again.run, dir.path()),
                 said + QStringList{"the kept summary " + path + " is damaged: the logs are read again"});
    }
    QCOMPARE(open(true).read, 0LL);  // kept again, whole

    // A grown log is another log: read again, and kept anew.
    write_logs(dir.path(), 6000);
    again = open(true);
    QVERIFY(again.read > 0);
    QCOMPARE(stretches_of(*again.run), QString("1-6000"));
    QCOMPARE(summaries().size(), 2);
    QCOMPARE(open(true).read, 0LL);

    again = open(false);
    QVERIFY(again.read > 0);
    QCOMPARE(summaries().size(), 2);

    // A part left by a review that ended before it was done counts towards
    // the cap and goes once it is old; one being written stays.
    QFile stale(kept.filePath("0123456789abcdef.summary.0badf00d.part")), fresh(kept.filePath("fresh.part"));
    for (QFile* part : {&stale, &fresh}) {
        QVERIFY(part->open(QIODevice::WriteOnly));
        part->write(QByteArray(1000, 'x'));
        part->close();
    }
    QVERIFY(stale.open(QIODevice::ReadOnly));
    QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    stale.close();
    write_logs(dir.path(), 7000);
    QVERIFY(open(true).read > 0);
    QVERIFY(!stale.exists());
    QVERIFY(fresh.exists());

    // A run up to the largest number a record may carry is kept and used,
    // not taken for damage.
    {
        QTemporaryDir largest;
        write_logs(largest.path(), 1000, [](int, SampleNumber k, const std::string& r) {
            return std::to_string(largest_record_number - 1000 + k) + r.substr(r.find('\t'));
        });
        std::atomic<long long> progress{0};
        std::atomic<bool> stop{false};
        for (bool first_time : {true, false}) {
            RecordedRun run;
            QCOMPARE(open_run(run, largest.path().toStdString(), true, progress, stop), first_time);
            QCOMPARE(said_in(run, largest.path()), QStringList());
            QCOMPARE(run_shown(run).last, largest_record_number);
        }
    }

    // A cache that cannot be written is said once; the run is shown all the same.
    QVERIFY(QDir(cache.path()).removeRecursively());
    QVERIFY(QDir().mkpath(cache.path()));
    QFile blocker(QDir(cache.path()).filePath("accel-plot"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    again = open(true);
    QCOMPARE(stretches_of(*again.run), QString("1-7000"));
    QCOMPARE(said_in(*again.run, dir.path()).size(), 1);
    QVERIFY2(said_in(*again.run, dir.path()).first().startsWith("the run's summary is not kept for next time: cannot make "),
             qPrintable(said_in(*again.run, dir.path()).first()));
    qunsetenv("XDG_CACHE_HOME");
}

// A frame is drawn at once from the blocks while its values are read: the
// same columns, no gap, every spike there; then the values' picture.
void TestReview::drawn_from_the_blocks_while_the_values_are_read()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 300'000);
    auto run = std::shared_ptr<RecordedRun>(read_folder(dir.path()));
    const RunShown shown = run_shown(*run);
    auto detail = std::make_shared<DetailReading>();
    detail->run = run;
    start_detail_reading(detail);
    hold_detail(*detail, true);
    ReviewView view = whole_run(shown);
    show_range(view, 123'457, 223'456);
    const long long id = ask_detail(*detail, view, shown, 830);
    const ViewLines coarse = view_lines(*run, shown, view, 830, nullptr);
    QVERIFY(!coarse.exact);
    ViewLines lines;
    long long got = 0;
    QTest::qWait(200);  // the reading is held: nothing may come
    QVERIFY(!take_detail(*detail, lines, got));
    hold_detail(*detail, false);
    QVERIFY(QTest::qWaitFor([&] { return take_detail(*detail, lines, got); }, 20000));
    QCOMPARE(got, id);
    QVERIFY(lines.exact && lines.complete);
    stop_detail_reading(*detail);
    // Each axis's extremes in view are the same; the blocks' picture may
    // reach past the values' by a block at each side, never fall short.
    for (int axis = 0; axis < 3; ++axis) {
        const auto [low, high] = std::minmax_element(lines.values[axis].begin(), lines.values[axis].end());
        const auto [coarse_low, coarse_high] = std::minmax_element(coarse.values[axis].begin(), coarse.values[axis].end());
        QVERIFY(*coarse_low <= *low && *coarse_high >= *high);
        // No column left out: as many points, give or take the straddling blocks'.
        QVERIFY(coarse.keys[axis].front() <= lines.keys[axis].front() + double(view.upper - view.lower) / 830 + 1);
        QVERIFY(coarse.keys[axis].back() >= lines.keys[axis].back() - double(view.upper - view.lower) / 830 - 1);
    }
    // Every spike in view is in the blocks' picture at its place.
    for (SampleNumber n = view.lower + 1; n <= view.upper + 1; ++n) {
        if (n % 997 != 500)
            continue;
        const double x = double(n - 1), v = recorded_value(n, 0);
        bool found = false;
        for (std::size_t i = 0; i < coarse.keys[0].size() && !found; ++i)
            found = std::fabs(coarse.keys[0][i] - x) < 2.0 * double(view.upper - view.lower) / 830 && coarse.values[0][i] == v;
        QVERIFY2(found, qPrintable(QString("spike at %1").arg(n)));
    }
}

void TestReview::any_first_number_data()
{
    QTest::addColumn<SampleNumber>("first");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("said");  // with DIR for the folder
    QTest::addColumn<bool>("gap");          // records 401 to 500 left out of all three
    QTest::addColumn<int>("lines");         // lines of each log
    // Used to crash the window: its first sample is drawn at -1.
    QTest::newRow("from 0") << SampleNumber(0) << 1000 << QStringList() << false << 1000;
    QTest::newRow("from 1,000,000") << SampleNumber(1'000'000) << 1000 << QStringList() << false << 1000;
    // The largest number has no next; it used to overflow.
    QStringList largest;
    for (const char* log : {"data_x.txt", "data_y.txt", "data_z.txt"})
        largest << QString("DIR/%1 line 1000: a sample number out of range (0 to 9223372036854775806)").arg(log);
    QTest::newRow("up to the largest number") << std::numeric_limits<SampleNumber>::max() - 999 << 999 << largest << false
                                              << 1000;
    // Narrower than a view: the view's edge past the largest overflowed.
    QTest::newRow("a few samples below the largest number") << std::numeric_limits<SampleNumber>::max() - 4 << 4
                                                            << QStringList() << false << 4;
    // The gap's place on the axis was the sum of its ends, which overflowed.
    QStringList gap_said;
    for (const char* log : {"data_x.txt", "data_y.txt", "data_z.txt"})
        gap_said << QString("DIR/%1 line 900: a sample number out of range (0 to 9223372036854775806)").arg(log);
    gap_said << "samples 9223372036854775208 to 9223372036854775307 are in none of the logs: a gap, drawn as a break";
    QTest::newRow("up to the largest number, with a gap") << std::numeric_limits<SampleNumber>::max() - 999 << 899
                                                          << gap_said << true << 1000;
}

// Logs numbered from any first number are read from it and drawn.
void TestReview::any_first_number()
{
    QFETCH(SampleNumber, first);
    QFETCH(int, shown);
    QFETCH(QStringList, said);
    QFETCH(bool, gap);
    QFETCH(int, lines);
    QTemporaryDir dir;
    write_logs(dir.path(), lines, [first, gap](int, SampleNumber k, const std::string& r) {
        return gap && k > 400 && k <= 500 ? std::string() : std::to_string(first - 1 + k) + r.substr(r.find('\t'));
    });
    const std::unique_ptr<RecordedRun> run = read_folder(dir.path());
    QVERIFY(!run->unreadable);
    QCOMPARE(run_shown(*run).first, first);
    QCOMPARE(run_shown(*run).count, SampleNumber(shown));
    QCOMPARE(said_in(*run, dir.path()), said);
    const ReviewView whole = whole_run(run_shown(*run));
    QCOMPARE(whole.lower, first - 1);
    QVERIFY(whole.upper > whole.lower);
    if (gap) {
        // The break lies in the gap, where x is the number less one.
        const RunShown whole = run_shown(*run);
        const ViewLines lines = view_lines(*run, whole, whole_run(whole), 830, nullptr);
        QCOMPARE(lines.breaks.size(), std::size_t(1));
        QCOMPARE(lines.breaks[0], double(first - 1 + 450));
    }
    const Ran ran = review(dir.path(), {"--png", QDir(dir.path()).filePath("run.png")});
    QCOMPARE(ran.status, 0);
    QCOMPARE(QImage(QDir(dir.path()).filePath("run.png")).size(), QSize(900, 600));
    // --csv reads the logs as the first read does: the same samples, a
    // record numbered past the largest in neither.
    const QString csv = QDir(dir.path()).filePath("run.csv");
    QCOMPARE(review(dir.path(), {"--csv", csv}).status, 0);
    QFile rows(csv);
    QVERIFY(rows.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines_written = rows.readAll().split('\n');
    QCOMPARE(lines_written.size() - 2, shown);  // a header, and nothing after the last line end
    QVERIFY(lines_written[1].startsWith(QByteArray::number(qlonglong(first)) + ','));
    QVERIFY(!lines_written[lines_written.size() - 2].startsWith("9223372036854775807"));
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
                                       << 2 << "the run holds samples 1 to 1,000: --from 100 --to 3000 is outside it\n";
    // Used to say a --to that was never typed.
    QTest::newRow("--from alone past the run") << "whole" << QStringList{"--from", "3000"} << 2
                                               << "the run holds samples 1 to 1,000: --from 3000 is outside it\n";
    QTest::newRow("--from alone at the run's last") << "whole" << QStringList{"--from", "1000"} << 2
        << "the run holds samples 1 to 1,000: --from 1000 leaves fewer than two samples to show\n";
    // Used to be widened without a word.
    QTest::newRow("a stretch narrower than a view") << "whole" << QStringList{"--from", "500", "--to", "506", "--png", "DIR/run.png"}
        << 0 << "--from 500 --to 506: a view is at least 11 samples wide: shown from sample 500 to 510\n";
    QTest::newRow("--from and --to reversed") << "whole" << QStringList{"--from", "300", "--to", "100"} << 2
                                              << "accel-plot: --from 300 --to 100: --from must be below --to (accel-plot"
                                                 " --help lists the options)\n";
    QTest::newRow("--from not a sample number") << "whole" << QStringList{"--from", "first"} << 2
                                                << "accel-plot: --from first: a sample number is a whole number from 0 "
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
    QTest::newRow("a bad first line") << "bad first line" << QStringList{"--png", "DIR/run.png"} << 0
                                      << "DIR/data_y.txt line 1: not a record (a sample number, a tab and a value)\n"
                                         "sample 1 is not in all three logs (in data_x.txt and data_z.txt, not in "
                                         "data_y.txt): left out\n";
    QTest::newRow("logs that share no sample") << "apart" << QStringList{"--png", "DIR/run.png"} << 1
                                               << "samples 1 to 3000 are not in all three logs (data_x.txt holds 1,000, "
                                                  "data_y.txt 1,000, data_z.txt 1,000 of them): left out\n"
                                                  "nothing to show: no sample is in all three logs\n";
    // A picture of the run from sample 0, which --from used to refuse.
    QTest::newRow("from sample 0") << "from 0" << QStringList{"--from", "0", "--to", "10", "--png", "DIR/run.png"} << 0 << "";
    QTest::newRow("--png without --review is refused") << "whole" << QStringList{"--png", "DIR/run.png", "--no-review"}
                                                       << 2 << "accel-plot: --png is for --review (accel-plot --help lists the options)\n";
    QTest::newRow("--info with --png is refused") << "whole" << QStringList{"--info", "--png", "DIR/run.png"} << 2
        << "accel-plot: --info prints, it draws no picture: --png is not for it (accel-plot --help lists the options)\n";
    QTest::newRow("--from-time without --csv") << "whole" << QStringList{"--from-time", "1"} << 2
        << "accel-plot: --from-time is for --csv and --trend-csv (accel-plot --help lists the options)\n";
    QTest::newRow("both pairs of ends") << "whole" << QStringList{"--csv", "DIR/x.csv", "--from", "1", "--to-time", "2"} << 2
        << "accel-plot: --from-time and --to-time are instead of --from and --to: give one pair (accel-plot --help lists"
           " the options)\n";
    QTest::newRow("a rate out of range") << "whole" << QStringList{"--rate", "0"} << 2
        << "accel-plot: --rate 0: a rate is a number of samples a second from 0.1 to 100000 (accel-plot --help lists"
           " the options)\n";
    QTest::newRow("the spectrum view without a rate") << "whole" << QStringList{"--spectrum", "--png", "DIR/run.png"} << 2
        << "the spectrum needs the run's rate: it has no data_time.txt (give --rate HZ)\n";
    QTest::newRow("the spectrogram of fewer samples than a segment") << "whole"
        << QStringList{"--spectrogram", "--rate", "100", "--png", "DIR/run.png"} << 2
        << "samples 1 to 1,000 are 1,000 samples: a spectrum needs a segment of 4,096 consecutive samples (give a longer"
           " stretch or a smaller --segment)\n";
    QTest::newRow("a picture of the spectrum") << "whole" << QStringList{"--spectrum", "--rate", "100", "--segment", "256",
                                                                        "--png", "DIR/run.png"} << 0 << "";
    QTest::newRow("--info of logs that share no sample") << "apart" << QStringList{"--info"} << 1
        << "samples 1 to 3000 are not in all three logs (data_x.txt holds 1,000, data_y.txt 1,000, data_z.txt 1,000 of"
           " them): left out\n";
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
        if (logs == "from 0")
            return std::to_string(k - 1) + r.substr(r.find('\t'));
        return logs == "apart" && axis == 2 ? std::to_string(k + 2000) + r.substr(r.find('\t')) : r;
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
    // At most the records being added are in one log and not yet in another.
    for (const QString& line : ran.err.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(line.contains(" not in all three logs (") && line.endsWith("): left out"), qPrintable(line));
    QCOMPARE(QImage(QDir(dir.path()).filePath("run.png")).size(), QSize(900, 600));
}

void TestReview::what_the_run_was_data()
{
    QTest::addColumn<QByteArray>("times");  // data_time.txt; "-" for none
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("err");
    const QStringList samples{"samples 1 to 100,000: 99,000 in all three logs"};
    const QStringList gap{"gap: samples 40,000 to 40,999 are not in all three logs (1,000)"};
    const QStringList said{"samples 40000 to 40999 are in none of the logs: a gap, drawn as a break"};
    // 4000 a second, a Stop of 2.5 s after sample 40,000, the device lost
    // for 1.25 s after sample 80,000.
    const QByteArray run = "1\t2026-12-17T23:59:59.000000Z\tstart\n"
                           "1\t2026-12-17T23:59:59.000100Z\tat\n"
                           "36001\t2026-12-18T00:00:08.000100Z\tat\n"
                           "39999\t2026-12-18T00:00:09.000000Z\tstop\n"
                           "41000\t2026-12-18T00:00:11.500000Z\tstart\n"
                           "41001\t2026-12-18T00:00:11.500300Z\tat\n"
                           "77001\t2026-12-18T00:00:20.500300Z\tat\n"
                           "80000\t2026-12-18T00:00:21.250000Z\tlost\n"
                           "80001\t2026-12-18T00:00:22.500000Z\tback\n"
                           "80001\t2026-12-18T00:00:22.500100Z\tat\n"
                           "100000\t2026-12-18T00:00:27.500000Z\tstop\n";
    const QString steps = "the times above are the run's own, which never steps";
    QTest::newRow("a run with pauses") << run
        << samples + QStringList{"start 2026-12-17T23:59:59.000000Z", "end 2026-12-18T00:00:27.500000Z",
                                 "measuring 0:00:24.750 (from each Start to its Stop)",
                                 "samples' span 0:00:28.500 (the first sample's time to the last's)",
                                 "rate 4000.00 Hz (measured over 0:00:18.000 of measuring)",
                                 "pause after sample 39,999: 2.500 s (stop then start)",
                                 "pause after sample 80,000: 1.250 s (lost then back)"} + gap
        << said;
    QTest::newRow("no time file") << QByteArray("-")
        << samples + QStringList{"times: not known (the run has no data_time.txt)"} + gap << said;
    QTest::newRow("a damaged line") << QByteArray("1\t2026-12-17T23:59:59.000000Z\tstart\n"
                                                  "1\t2026-12-17T25:00:00.000000Z\tat\n"
                                                  "100000\t2026-12-18T00:00:27.500000Z\tstop\n")
        << samples + QStringList{"start 2026-12-17T23:59:59.000000Z", "end 2026-12-18T00:00:27.500000Z",
                                 "measuring 0:00:28.500 (from each Start to its Stop)",
                                 "rate: not known (no two marks of a sample's time while measuring)"} + gap
        << said + QStringList{"DIR/data_time.txt line 2: not an event (a sample number, a tab, a UTC time, a tab,"
                              " start, stop, lost, back or at, and a tab and seconds on a steady clock)"};
    // Set back at the first mark: placed where the start was, no time passed.
    QTest::newRow("a clock set back at once") << QByteArray("1\t2026-12-17T23:59:59.000000Z\tstart\n"
                                                            "1\t2026-12-17T23:59:58.000000Z\tat\n")
        << samples + QStringList{"start 2026-12-17T23:59:59.000000Z", "end 2026-12-17T23:59:59.000000Z",
                                 "measuring 0:00:00.000 (from each Start to its Stop)",
                                 "rate: not known (no two marks of a sample's time while measuring)",
                                 "wall clock set back 0:00:01.000 before sample 1 (at 2026-12-17T23:59:59.000000Z): " + steps}
                 + gap
        << said;
    // A steady clock beside the wall clock, which is set a day forward at
    // sample 40,001 (NTP on a board with no clock of its own).
    QTest::newRow("a clock set a day forward") << QByteArray(
        "1\t2026-12-17T23:59:59.000000Z\tstart\t1000.000000\n"
        "1\t2026-12-17T23:59:59.000100Z\tat\t1000.000100\n"
        "4001\t2026-12-18T00:00:00.000100Z\tat\t1001.000100\n"
        "40001\t2026-12-19T00:00:09.000100Z\tat\t1010.000100\n"
        "100000\t2026-12-19T00:00:23.999850Z\tat\t1024.999850\n"
        "100000\t2026-12-19T00:00:24.000000Z\tstop\t1025.000000\n")
        << samples + QStringList{"start 2026-12-17T23:59:59.000000Z", "end 2026-12-18T00:00:24.000000Z",
                                 "measuring 0:00:25.000 (from each Start to its Stop)",
                                 "samples' span 0:00:25.000 (the first sample's time to the last's)",
                                 "rate 4000.00 Hz (measured over 0:00:25.000 of measuring)",
                                 "wall clock set forward 24:00:00.000 before sample 40,001 (at 2026-12-18T00:00:09.000100Z): "
                                     + steps} + gap
        << said;
    // Without a steady clock: set back an hour, the run's clock goes on
    // from the line above at the rate of the marks before.
    QTest::newRow("a clock set back an hour") << QByteArray(
        "1\t2026-12-17T23:59:59.000000Z\tstart\n"
        "1\t2026-12-17T23:59:59.000100Z\tat\n"
        "4001\t2026-12-18T00:00:00.000100Z\tat\n"
        "8001\t2026-12-18T00:00:01.000100Z\tat\n"
        "12001\t2026-12-17T23:00:02.000100Z\tat\n"
        "16001\t2026-12-17T23:00:03.000100Z\tat\n"
        "100000\t2026-12-17T23:00:23.999850Z\tat\n"
        "100000\t2026-12-17T23:00:24.000000Z\tstop\n")
        << samples + QStringList{"start 2026-12-17T23:59:59.000000Z", "end 2026-12-18T00:00:24.000000Z",
                                 "measuring 0:00:25.000 (from each Start to its Stop)",
                                 "samples' span 0:00:25.000 (the first sample's time to the last's)",
                                 "rate 4000.00 Hz (measured over 0:00:25.000 of measuring)",
                                 "wall clock set back 1:00:00.000 before sample 12,001 (at 2026-12-18T00:00:02.000100Z): "
                                     + steps} + gap
        << said;
    QTest::newRow("one corrupt line") << QByteArray(
        "1\t2026-12-17T23:59:59.000000Z\tstart\n"
        "1\t2026-12-17T23:59:59.000100Z\tat\n"
        "501\t2099-01-15T00:00:00.000000Z\tat\n"
        "4001\t2026-12-18T00:00:00.000100Z\tat\n"
        "20000\t2026-12-18T00:00:04.000000Z\tstop\n"
        "20001\t2026-12-18T00:00:06.000000Z\tstart\n"
        "20001\t2026-12-18T00:00:06.000100Z\tat\n"
        "100000\t2026-12-18T00:00:25.999850Z\tat\n"
        "100000\t2026-12-18T00:00:26.000000Z\tstop\n")
        << samples + QStringList{"start 2026-12-17T23:59:59.000000Z", "end 2026-12-18T00:00:26.000000Z",
                                 "measuring 0:00:25.000 (from each Start to its Stop)",
                                 "samples' span 0:00:27.000 (the first sample's time to the last's)",
                                 "rate 4000.00 Hz (measured over 0:00:21.000 of measuring)",
                                 "pause after sample 20,000: 2.000 s (stop then start)"} + gap
        << said + QStringList{"DIR/data_time.txt line 3: a sample number or a time out of order with the lines around it"};
    // Its first start given up while the file could not be written: the
    // first mark begins the run, and the first pause is kept.
    QTest::newRow("no first start") << QByteArray(
        "1001\t2026-12-17T23:59:59.250100Z\tat\n"
        "4001\t2026-12-18T00:00:00.000100Z\tat\n"
        "39999\t2026-12-18T00:00:09.000000Z\tstop\n"
        "41000\t2026-12-18T00:00:11.500000Z\tstart\n"
        "41001\t2026-12-18T00:00:11.500300Z\tat\n"
        "100000\t2026-12-18T00:00:26.250050Z\tat\n"
        "100000\t2026-12-18T00:00:26.500000Z\tstop\n")
        << samples + QStringList{"start 2026-12-17T23:59:59.250100Z", "end 2026-12-18T00:00:26.500000Z",
                                 "measuring 0:00:24.750 (from each Start to its Stop)",
                                 "samples' span 0:00:27.250 (the first sample's time to the last's)",
                                 "rate 4000.00 Hz (measured over 0:00:15.500 of measuring)",
                                 "pause after sample 39,999: 2.500 s (stop then start)"} + gap
        << said;
    // The device's last line at 25 s, the Stop at a minute.
    QTest::newRow("stopped long after the device went quiet") << QByteArray(
        "1\t2026-12-17T23:59:59.000000Z\tstart\n"
        "1\t2026-12-17T23:59:59.000100Z\tat\n"
        "100000\t2026-12-18T00:00:23.999850Z\tat\n"
        "100000\t2026-12-18T00:01:00.000000Z\tstop\n")
        << samples + QStringList{"start 2026-12-17T23:59:59.000000Z", "end 2026-12-18T00:01:00.000000Z",
                                 "measuring 0:01:01.000 (from each Start to its Stop)",
                                 "samples' span 0:00:25.000 (the first sample's time to the last's)",
                                 "rate 4000.00 Hz (measured over 0:00:25.000 of measuring)"} + gap
        << said;
}

void TestReview::outputs_with_no_display_data()
{
    QTest::addColumn<QStringList>("options");  // FILE for the output's file
    QTest::newRow("--info") << QStringList{"--info"};
    QTest::newRow("--csv") << QStringList{"--csv", "FILE"};
    QTest::newRow("--spectrum-csv") << QStringList{"--spectrum-csv", "FILE"};
    QTest::newRow("--spectrogram-csv") << QStringList{"--spectrogram-csv", "FILE"};
    QTest::newRow("--png") << QStringList{"--png", "FILE"};
}

// On a machine with no display (a server, an ssh session) and no platform
// chosen, the outputs with no window are written, and a script's picture
// is drawn offscreen.
void TestReview::outputs_with_no_display()
{
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    write_tone_on_x(dir.path(), 8000, 2000, 6000);
    const QString file = dir.filePath("output");
    options.replaceInStrings("FILE", file);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("ACCEL_PLOT"), QStringList{"--review", dir.path(), "--rate", "4000"} + options);
    QVERIFY(program.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    if (options.contains(file))
        QVERIFY(QFileInfo(file).size() > 0);
    else
        QVERIFY(program.readAllStandardOutput().contains("samples 1 to 8,000"));
}

// A folder that is not there is a typing slip: said once, not as each file
// that cannot be read in it.
void TestReview::a_missing_folder_said_once()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("no-run");
    for (const QStringList& more : {QStringList{"--info"}, QStringList{"--png", dir.filePath("run.png")}}) {
        const Ran ran = review(missing, more);
        QCOMPARE(ran.status, 1);
        QCOMPARE(ran.err, "no such folder: " + missing + "\n");
    }
}

// --info whose standard output fails (a full disk) says so in review's words
// and ends with status 1: a script must not take a cut output for the run's.
void TestReview::info_into_a_full_standard_output()
{
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    write_logs(dir.path(), 1000, [](int, SampleNumber, const std::string& r) { return r; });
    QProcess program;
    program.setStandardOutputFile("/dev/full");
    program.start(qEnvironmentVariable("ACCEL_PLOT"), QStringList{"--review", dir.path(), "--info"});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             "cannot write to standard output: No space left on device: what --info prints is cut short\n");
}

// --info prints what the run was, without a window: its samples, times,
// rate, pauses and gaps; what is wrong with its files goes to standard error.
void TestReview::what_the_run_was()
{
    QFETCH(QByteArray, times);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);
    QTemporaryDir dir;
    write_logs(dir.path(), 100'000, [](int, SampleNumber k, const std::string& r) {
        return k >= 40'000 && k < 41'000 ? std::string() : r;
    });
    if (times != "-") {
        QFile file(dir.filePath("data_time.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(times);
    }
    Ran ran = review(dir.path(), {"--info"});
    QCOMPARE(ran.status, 0);
    QCOMPARE(ran.out.split('\n', Qt::SkipEmptyParts), out);
    QCOMPARE(ran.err.replace(dir.path(), "DIR").split('\n', Qt::SkipEmptyParts), err);
    // Its picture, on a time axis where the run has times.
    const QString png = QDir(dir.path()).filePath("run.png");
    ran = review(dir.path(), {"--png", png});
    QCOMPARE(ran.status, 0);
    QCOMPARE(QImage(png).size(), QSize(900, 600));
}

namespace {

// 4000 a second from 00:00:00, a Stop after sample 1000 and Start 2.5 s
// later.
const QByteArray paused_run = "1\t2026-12-18T00:00:00.000000Z\tstart\n"
                              "1\t2026-12-18T00:00:00.000000Z\tat\n"
                              "801\t2026-12-18T00:00:00.200000Z\tat\n"
                              "1000\t2026-12-18T00:00:00.250000Z\tstop\n"
                              "1001\t2026-12-18T00:00:02.750000Z\tstart\n"
                              "1001\t2026-12-18T00:00:02.750000Z\tat\n"
                              "1801\t2026-12-18T00:00:02.950000Z\tat\n"
                              "2000\t2026-12-18T00:00:03.000000Z\tstop\n";

// 60,000 samples whose rate changes at each mark (about 3846, 4166, 4082
// and 3922 a second), a Stop after sample 20,000 and Start 3 s later.
const QByteArray paused_and_changing = "1\t2026-12-18T00:00:00.000000Z\tstart\n"
                                       "1\t2026-12-18T00:00:00.000000Z\tat\n"
                                       "10001\t2026-12-18T00:00:02.600000Z\tat\n"
                                       "20000\t2026-12-18T00:00:05.000000Z\tstop\n"
                                       "20001\t2026-12-18T00:00:08.000000Z\tstart\n"
                                       "20001\t2026-12-18T00:00:08.000000Z\tat\n"
                                       "40001\t2026-12-18T00:00:12.900000Z\tat\n"
                                       "60000\t2026-12-18T00:00:18.000000Z\tstop\n";

// Logs of n samples whose X is the sample's own number, so a reading's
// values name the samples it read.
void write_numbered_x(const QString& folder, SampleNumber n)
{
    write_logs(folder, n, [](int axis, SampleNumber k, const std::string& r) {
        return axis == 0 ? std::to_string(k) + "\t" + std::to_string(k) + "\n" : r;
    });
}

}

void TestReview::a_stretch_for_other_tools_data()
{
    QTest::addColumn<QByteArray>("times");  // data_time.txt; "-" for none
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("rows");  // "N,time": each row's number and time, its values checked apart
    QTest::addColumn<QString>("err");
    QTest::newRow("across the pause, by time") << paused_run << QStringList{"--from-time", "0.2495", "--to-time", "2.7504"} << 0
        << QStringList{"999,0.249500", "1000,0.249750", "1001,2.750000", "1002,2.750250"} << "";
    QTest::newRow("by number, over a gap") << paused_run << QStringList{"--from", "1498", "--to", "1503"} << 0
        << QStringList{"1498,2.874250", "1503,2.875500"} << "";
    QTest::newRow("no time file: the times left empty") << QByteArray("-") << QStringList{"--from", "5", "--to", "6"} << 0
        << QStringList{"5,", "6,"} << "";
    QTest::newRow("no time file, a rate given") << QByteArray("-") << QStringList{"--from", "5", "--to", "6", "--rate", "100"} << 0
        << QStringList{"5,0.040000", "6,0.050000"} << "";
    QTest::newRow("no time file, times asked for") << QByteArray("-") << QStringList{"--from-time", "1"} << 2 << QStringList()
        << "--from-time and --to-time need the run's times: it has no data_time.txt (give --rate HZ)\n";
    QTest::newRow("a number the run does not hold") << paused_run << QStringList{"--from", "5000"} << 2 << QStringList()
        << "the run holds samples 1 to 2,000: --from 5000 is outside it\n";
    QTest::newRow("a time past the run") << paused_run << QStringList{"--from-time", "10"} << 2 << QStringList()
        << "no sample of the run is in the stretch asked for: it holds 0:00:03.000 from its first sample\n";
    // Its microseconds past the largest number: they wrapped round to
    // before the run, which was then written whole.
    QTest::newRow("a time past any run") << paused_run << QStringList{"--from-time", "1e13"} << 2 << QStringList()
        << "no sample of the run is in the stretch asked for: it holds 0:00:03.000 from its first sample\n";
}

// --csv writes a stretch as sample,time_s,x,y,z: every sample in all three
// logs, its values as the logs hold them, its time from the time file.
void TestReview::a_stretch_for_other_tools()
{
    QFETCH(QByteArray, times);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QStringList, rows);
    QFETCH(QString, err);
    QTemporaryDir dir;
    write_logs(dir.path(), 2000, [](int, SampleNumber k, const std::string& r) {
        return k >= 1499 && k <= 1502 ? std::string() : r;
    });
    if (times != "-") {
        QFile file(dir.filePath("data_time.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(times);
    }
    const QString csv = dir.filePath("stretch.csv");
    Ran ran = review(dir.path(), QStringList{"--csv", csv} + options);
    // The run's gap is said as review says it, whatever the stretch.
    QCOMPARE(ran.err.replace(dir.path(), "DIR"), "samples 1499 to 1502 are in none of the logs: a gap, drawn as a break\n" + err);
    QCOMPARE(ran.status, status);
    if (status != 0)
        return;
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(file.readAll()).split('\n');
    QCOMPARE(lines.takeFirst(), QString("sample,time_s,x,y,z"));
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList fields = lines[i].split(',');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0] + "," + fields[1], rows[i]);
        const SampleNumber k = fields[0].toLongLong();
        for (int axis = 0; axis < 3; ++axis)
            QCOMPARE(fields[2 + axis], QString::fromStdString(format_value(recorded_value(k, axis))));
    }
}

// Under the pointer: one sample and its values where a column holds less
// than one, a column's samples and each axis's smallest and largest where
// it holds many, nothing in a gap.
void TestReview::what_the_pointer_reads()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 100'000, [](int, SampleNumber k, const std::string& r) {
        return k >= 50'001 && k <= 60'000 ? std::string() : r;
    });
    const std::unique_ptr<RecordedRun> run = read_folder(dir.path());
    const RunShown shown = run_shown(*run);
    constexpr int width = 830;
    OpenLogs logs;
    SampleTimes at_4000 = sample_times({}, 0, 4000, shown.first);

    ReviewView near = whole_run(shown);
    show_range(near, 1000, 1100);
    const ViewLines few = view_lines(*run, shown, near, width, &logs);
    const PointerReading one = reading_at(few, near, width, 1049.8);  // nearest x 1050: sample 1051
    QVERIFY(one.any);
    QCOMPARE(one.first, SampleNumber(1051));
    QCOMPARE(one.last, SampleNumber(1051));
    for (int axis = 0; axis < 3; ++axis) {
        QCOMPARE(one.low[axis], recorded_value(1051, axis));
        QCOMPARE(one.high[axis], recorded_value(1051, axis));
    }
    QCOMPARE(QString::fromStdString(reading_text(one, at_4000)),
             QString("sample 1,051 at 0:00:00.263: X %1, Y %2, Z %3")
                 .arg(recorded_value(1051, 0), 0, 'g', 6).arg(recorded_value(1051, 1), 0, 'g', 6)
                 .arg(recorded_value(1051, 2), 0, 'g', 6));
    QCOMPARE(QString::fromStdString(reading_text(one, SampleTimes())).section(':', 0, 0), QString("sample 1,051"));

    const ReviewView whole = whole_run(shown);
    const ViewLines many = view_lines(*run, shown, whole, width, &logs);
    const PointerReading column = reading_at(many, whole, width, 20'000.0);
    QVERIFY(column.any);
    QVERIFY2(column.first <= 20'001 && column.last >= 20'001 && column.last - column.first > 100,
             qPrintable(QString("%1 to %2").arg(column.first).arg(column.last)));
    for (int axis = 0; axis < 3; ++axis) {
        for (SampleNumber k = column.first + 1; k < column.last; ++k) {
            QVERIFY(recorded_value(k, axis) >= column.low[axis]);
            QVERIFY(recorded_value(k, axis) <= column.high[axis]);
        }
    }
    QVERIFY(reading_text(column, SampleTimes()).rfind("samples ", 0) == 0);

    ReviewView in_gap = whole_run(shown);
    show_range(in_gap, 54'000, 55'000);
    const ViewLines none = view_lines(*run, shown, in_gap, width, &logs);
    QVERIFY(!reading_at(none, in_gap, width, 54'500.0).any);
    QCOMPARE(reading_text(reading_at(none, in_gap, width, 54'500.0), at_4000), std::string("no sample here"));
}

void TestReview::the_time_axis_data()
{
    QTest::addColumn<double>("from");        // seconds from the run's start
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("way");
    QTest::addColumn<QStringList>("some");   // labels among those given, in order
    QTest::addColumn<long long>("pause_s");  // the Stop after sample 7,200,000
    QTest::newRow("the whole hour") << 0.0 << 3900.0 << int(AxisTime::from_start)
                                    << QStringList{"0:00:00", "0:15:00", "0:45:00", "1:00:00"} << 300LL;
    QTest::newRow("a second of it") << 1000.0 << 1001.0 << int(AxisTime::from_start)
                                    << QStringList{"0:16:40.0", "0:16:40.5", "0:16:41.0"} << 300LL;
    QTest::newRow("a few milliseconds") << 1000.0 << 1000.01 << int(AxisTime::from_start)
                                        << QStringList{"0:16:40.000", "0:16:40.005"} << 300LL;
    QTest::newRow("the time of day") << 0.0 << 3900.0 << int(AxisTime::clock)
                                     << QStringList{"23:30:00", "23:45:00", "0:15:00", "0:30:00"} << 300LL;
    // A Stop of five minutes after sample 7,200,000: the axis goes on
    // through it.
    QTest::newRow("across the pause") << 1770.0 << 2130.0 << int(AxisTime::from_start)
                                      << QStringList{"0:30:00", "0:32:00", "0:34:00"} << 300LL;
    // A pause of centuries (a clock put on by mistake) is labelled at once.
    QTest::newRow("across a pause of a thousand years") << 1770.0 << 31'536'002'130.0 << int(AxisTime::from_start)
                                                        << QStringList{"3145728:00:00"} << 31'536'000'000LL;
}

// Each sample at the time it was taken, so a pause takes the time it
// lasted; labels at round times, in units that fit the span, never touching.
void TestReview::the_time_axis()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, way);
    QFETCH(QStringList, some);
    QFETCH(long long, pause_s);
    // An hour at 4000 a second from 23:30 UTC, a Stop after sample
    // 7,200,000.
    const long long t0 = 1'797'204'600'000'000LL;  // 2026-12-13T23:30:00Z
    std::vector<RunEvent> events{{1, t0, TimeMark::start}};
    for (SampleNumber n = 1; n <= 7'200'000; n += 4000)
        events.push_back({n, t0 + (n - 1) * 250, TimeMark::at});
    events.push_back({7'200'000, t0 + 1'800'000'000, TimeMark::stop});
    const long long t1 = t0 + 1'800'000'000 + pause_s * 1'000'000;
    events.push_back({7'200'001, t1, TimeMark::start});
    for (SampleNumber n = 7'200'001; n <= 14'400'001; n += 4000)
        events.push_back({n, t1 + (n - 7'200'001) * 250, TimeMark::at});
    const SampleTimes times = sample_times(events, 4000, 0, 1);
    // Sample n at x = n - 1: the last before the pause, the first after it,
    // and the pause's mark half way.
    QCOMPARE(seconds_at(times, 7'199'999), 1799.99975);
    QCOMPARE(seconds_at(times, 7'200'000), 1800.0 + double(pause_s));
    QCOMPARE(seconds_at(times, 7'199'999.5), (1799.99975 + 1800.0 + double(pause_s)) / 2);
    QCOMPARE(x_at_seconds(times, 1800.0 + double(pause_s) / 2, 0, 14'399'999), 7'200'000.0);
    QCOMPARE(x_at_seconds(times, 1000.0, 0, 14'399'999), 4'000'000.0);

    const double width = 330, char_px = 7;
    const std::vector<AxisTick> ticks = time_ticks(from, to, times.origin_us, width, char_px, AxisTime(way));
    QVERIFY(ticks.size() >= 2);
    QStringList labels;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        labels << QString::fromStdString(ticks[i].label);
        QVERIFY(ticks[i].at >= from && ticks[i].at <= to);
        QVERIFY2(!ticks[i].label.empty() && ticks[i].label.find('e') == std::string::npos, ticks[i].label.c_str());
        if (i > 0) {
            const double apart = (ticks[i].at - ticks[i - 1].at) * width / (to - from);
            QVERIFY2(apart >= double(ticks[i].label.size()) * char_px, qPrintable(labels.join(' ')));
        }
    }
    int at = 0;
    for (const QString& label : some) {
        at = int(labels.indexOf(label, at));
        QVERIFY2(at >= 0, qPrintable(label + " not in " + labels.join(' ')));
    }
}

// The lines are broken at a pause, between its last sample and the next.
void TestReview::no_line_across_a_pause()
{
    std::vector<double> keys{0, 1, 2, 3, 4}, values{0.1, 0.2, 0.3, 0.4, 0.5};
    break_at_pauses(keys, values, {1.5, 3.5});
    QCOMPARE(keys, (std::vector<double>{0, 1, 1.5, 2, 3, 3.5, 4}));
    QVERIFY(std::isnan(values[2]) && std::isnan(values[5]));
    QCOMPARE(values[3], 0.3);
    TimeSummary summary;
    summary.pauses.push_back({1000, 0, 5, TimeMark::stop, TimeMark::start});
    QCOMPARE(pause_places(summary), std::vector<double>{999.5});
}

// Logs may be numbered up to the largest number: however far apart two
// numbers are, their times never go back and nothing overflows (at 4000 a
// second, numbers some 73 million years apart wrapped round).
void TestReview::times_of_numbers_far_apart()
{
    const SampleNumber largest = std::numeric_limits<SampleNumber>::max();
    const long long t0 = 1'797'204'600'000'000LL;  // 2026-12-13T23:30:00Z
    const std::vector<RunEvent> none, started{{1, t0, TimeMark::start}, {1, t0, TimeMark::at}};
    for (const std::vector<RunEvent>* events : {&none, &started}) {
        const SampleTimes times = sample_times(*events, 0, 4000, 1);
        long long before = time_of(times, 1);
        for (SampleNumber n : {SampleNumber(2), SampleNumber(4'000'001), SampleNumber(1) << 55, largest - 1, largest}) {
            QVERIFY2(time_of(times, n) >= before, qPrintable(QString::number(n)));
            before = time_of(times, n);
        }
        QCOMPARE(time_of(times, 4'000'001), 1'000'000'000LL);
        SampleNumber found = 0;
        QVERIFY(first_taken_at(times, time_of(times, largest - 5), largest - 5, largest, found));
        QCOMPARE(found, largest - 5);
        QVERIFY(!first_taken_at(times, time_of(times, 4'000'001) + 1, 1, 4'000'001, found));
        QVERIFY(first_taken_at(times, 250, 1, 4'000'001, found));
        QCOMPARE(found, SampleNumber(2));
        // An axis out there is placed and labelled without a fault.
        const double far = seconds_at(times, double(largest));
        QVERIFY(far >= seconds_at(times, double(largest - 100'000)));
        time_ticks(seconds_at(times, double(largest - 100'000)), far, times.origin_us, 830, 7, AxisTime::from_start);
    }
    // Between two marks a thousand years apart the line through them is
    // rounded to 4 µs: a sample just before the later mark is never timed
    // after it.
    const long long start = 1'797'526'683'123'456LL;
    const std::vector<RunEvent> marks_apart{{1, start, TimeMark::start},
                                             {4001, start + 1'000'050, TimeMark::at},
                                             {999'999'999'999'999'999, 33'354'435'483'123'457LL, TimeMark::at}};
    const SampleTimes times = sample_times(marks_apart, 4000, 0, 1);
    long long before = time_of(times, 1);
    for (SampleNumber n : {SampleNumber(4001), SampleNumber(999'999'999'999'999'997), SampleNumber(999'999'999'999'999'998),
                           SampleNumber(999'999'999'999'999'999), SampleNumber(1'000'000'000'000'000'000), largest}) {
        QVERIFY2(time_of(times, n) >= before, qPrintable(QString::number(n)));
        before = time_of(times, n);
    }
}

void TestReview::samples_timed_from_a_time_file_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<qlonglong>>("samples");
    QTest::addColumn<QList<qlonglong>>("us");  // each sample's time from the first's
    // 4000 a second, a mark a second.
    QTest::newRow("marks") << QByteArray("1\t2026-12-17T23:59:59.000000Z\tstart\n"
                                         "1\t2026-12-17T23:59:59.000000Z\tat\n"
                                         "4001\t2026-12-18T00:00:00.000000Z\tat\n")
                           << QList<qlonglong>{1, 2001, 4001, 6001} << QList<qlonglong>{0, 500'000, 1'000'000, 1'500'000};
    // Stopped 20 ms after the mark while the rate would give samples 24.75
    // ms: the hundred samples after the mark spread up to the Stop, none
    // sharing its time with another.
    QTest::newRow("a stop soon after a mark") << QByteArray("1\t2026-12-17T23:59:59.000000Z\tstart\n"
                                                            "1\t2026-12-17T23:59:59.000000Z\tat\n"
                                                            "4001\t2026-12-18T00:00:00.000000Z\tat\n"
                                                            "4100\t2026-12-18T00:00:00.020000Z\tstop\n")
        << QList<qlonglong>{4001, 4050, 4098, 4099, 4100}
        << QList<qlonglong>{1'000'000, 1'009'899, 1'019'596, 1'019'798, 1'020'000};
    // Its start given up: the samples before the first mark are timed back
    // from it at the rate, not all at its time.
    QTest::newRow("no first start") << QByteArray("1001\t2026-12-17T23:59:59.250000Z\tat\n"
                                                  "5001\t2026-12-18T00:00:00.250000Z\tat\n")
        << QList<qlonglong>{1, 2, 1001, 5001} << QList<qlonglong>{0, 250, 250'000, 1'250'000};
    // The wall clock set forward a day and back an hour: the steady clock
    // keeps every sample where it was taken.
    QTest::newRow("a wall clock that steps") << QByteArray(
        "1\t2026-12-17T23:59:59.000000Z\tstart\t50.000000\n"
        "1\t2026-12-17T23:59:59.000000Z\tat\t50.000000\n"
        "4001\t2026-12-19T00:00:00.000000Z\tat\t51.000000\n"
        "8001\t2026-12-18T23:00:01.000000Z\tat\t52.000000\n")
        << QList<qlonglong>{1, 4001, 6001, 8001} << QList<qlonglong>{0, 1'000'000, 1'500'000, 2'000'000};
}

// Each sample's time from a time file, as the reader puts its lines on the
// run's clock.
void TestReview::samples_timed_from_a_time_file()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<qlonglong>, samples);
    QFETCH(QList<qlonglong>, us);
    TimeLines lines;
    take_time_text(lines, file.constData(), std::size_t(file.size()));
    end_time_text(lines);
    const RunTimes& run = lines.times;
    QVERIFY(run.said.empty());
    const SampleTimes times = sample_times(run.events, summarise_times(run.events).rate_hz, 0, 1);
    for (int i = 0; i < samples.size(); ++i)
        QCOMPARE(time_of(times, samples[i]), us[i]);
}

// On the time axis a pause takes the time it lasted: the run of 0.25 s, a
// Stop of 2.5 s and 0.25 s more leaves the X panel's line in its first and
// last twelfths only; on the sample axis (N) it runs across.
void TestReview::a_pause_takes_its_time_in_the_picture()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 2000);
    QFile file(dir.filePath("data_time.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(paused_run);
    file.close();
    const QString png = dir.filePath("run.png");
    QCOMPARE(review(dir.path(), {"--png", png}).status, 0);
    const QImage picture(png);
    QCOMPARE(picture.size(), QSize(900, 600));
    // The X panel's columns with its red line in them, and the widest
    // stretch without it between the first and the last.
    const LineSpan span = line_span(picture, QRect(10, 20, 400, 180), LineColour::red);
    QVERIFY2(span.first >= 0, "no line in the X panel");
    const double across = span.last - span.first;
    QVERIFY2(span.widest_gap > 0.75 * across && span.widest_gap < 0.9 * across,
             qPrintable(QString("the widest stretch without the line is %1 of %2 pixels").arg(span.widest_gap).arg(across)));
}

// The spectrum view of a run with a tone on each axis: each panel's line
// highest at its tone's frequency, and the figures below say it.
void TestReview::the_spectrum_view_shows_each_tone_at_its_frequency()
{
    QTemporaryDir dir;
    const double tone_hz[3] = {500, 1250, 87.5};
    write_logs(dir.path(), 40'000, [&](int axis, SampleNumber k, const std::string&) {
        const double value = 0.05 * std::sin(2 * M_PI * tone_hz[axis] * double(k) / 4000) + 0.001 * std::sin(double(k) * 1.7 + axis);
        return std::to_string(k) + "\t" + format_value(value) + "\n";
    });
    ReviewRequest request;
    request.folder = dir.path().toStdString();
    request.rate_hz = 4000;
    request.view = spectrum_view;
    request.segment = 1024;
    request.png = dir.filePath("spectrum.png").toStdString();
    const WindowReview reviewed = review_in_a_window(request);
    QCOMPARE(reviewed.status, 0);
    QCOMPARE(reviewed.said, QString());
    const QImage& picture = reviewed.picture;
    QVERIFY(!picture.isNull());
    const QList<QCustomPlot*> shown = reviewed.shown;
    QCOMPARE(shown.size(), 3);
    QLabel* notes = reviewed.notes;
    const std::function<bool(QRgb)> colours[3] = {
        [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; },
        [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80; },
        [](QRgb c) { return qGreen(c) > 100 && qRed(c) < 80 && qBlue(c) < 80; },
    };
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = shown[axis];
        QVERIFY(plot->plotLayout()->elementCount() > 0);
        const QRect area = plot->axisRect()->rect().translated(plot->pos());
        int top_column = -1, top_y = area.bottom() + 1;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y < top_y; ++y)
                if (colours[axis](picture.pixel(x, y))) {
                    top_column = x;
                    top_y = y;
                    break;
                }
        const double expected = plot->xAxis->coordToPixel(tone_hz[axis]) + plot->pos().x();
        QVERIFY2(std::abs(top_column - expected) <= 2, qPrintable(QString("axis %1: highest at column %2, the tone's is %3")
                                                                      .arg(axis).arg(top_column).arg(expected)));
    }
    const QString figures = notes->text();
    // Each tone's RMS amplitude, 0.05 g / √2, within 1 %; in the band of
    // 10 to 1000 Hz, its velocity's RMS, 0.05 g0 / (2π f) / √2: 0.110 mm/s
    // at 500 Hz, 0.631 at 87.5 Hz; the tone at 1250 Hz is outside it.
    QVERIFY2(figures.contains(QRegularExpression("X RMS 35\\.4 mg; 10-1000 Hz: 35\\.[0-7] mg, 0\\.11 mm/s; peaks:\n"
                                                 "  500\\.0 Hz 35\\.[0-7] mg")),
             qPrintable(figures));
    QVERIFY2(figures.contains(QRegularExpression("Y RMS 35\\.4 mg; 10-1000 Hz: [0-9.]+ \u00b5g, [0-9.]+e-[0-9]+ mm/s; peaks:")),
             qPrintable(figures));
    QVERIFY2(figures.contains(QRegularExpression("Z RMS 35\\.4 mg; 10-1000 Hz: 35\\.[0-7] mg, 0\\.63[01] mm/s; peaks:")),
             qPrintable(figures));
    // From the samples themselves: a sine's peak is its amplitude, 50 mg
    // (and the 1 mg whisper), its crest factor √2 and its kurtosis 1.5.
    QVERIFY2(figures.contains(QRegularExpression("\n  peak -?5[01] mg at sample [0-9]+, crest 1\\.4[0-4], kurtosis 1\\.5\n")),
             qPrintable(figures));
    QVERIFY2(figures.contains(QRegularExpression("\n  1250\\.0 Hz 35\\.[0-7] mg")), qPrintable(figures));
    QVERIFY2(figures.contains(QRegularExpression("\n  87\\.5 Hz 35\\.[0-7] mg")), qPrintable(figures));
    QVERIFY(figures.contains("segments of 1024 averaged"));
}

// The spectrogram view of a run with a 500 Hz tone on X from sample 10,001
// to 20,000 of 40,000: light in the tone's row between its columns, dark in
// it before and after, and dark in the rows away from it.
void TestReview::the_spectrogram_lights_a_tone_from_start_to_stop()
{
    QTemporaryDir dir;
    write_tone_on_x(dir.path(), 40'000, 10'000, 20'000);
    ReviewRequest request = spectrogram_of(dir.path());
    request.png = dir.filePath("spectrogram.png").toStdString();
    const WindowReview reviewed = review_in_a_window(request);
    QCOMPARE(reviewed.status, 0);
    QCOMPARE(reviewed.said, QString());
    const QImage& picture = reviewed.picture;
    QVERIFY(!picture.isNull());
    const QList<QCustomPlot*> shown = reviewed.shown;
    QCOMPARE(shown.size(), 3);
    QLabel* notes = reviewed.notes;
    QCustomPlot* x = shown[0];
    const QCPColorMap* map = qobject_cast<QCPColorMap*>(x->plottable(0));
    QVERIFY(map);
    const int rows = map->data()->valueSize();
    // Luma, as a grey print shows it: the colour map runs from about 30 to 215.
    auto lightness = [&](double sample_x, double hz) {
        const QPoint at = QPoint(int(x->xAxis->coordToPixel(sample_x)), int(x->yAxis->coordToPixel(rows * hz / 2000))) + x->pos();
        const QRgb c = picture.pixel(at);
        return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
    };
    for (double at : {11'000.0, 15'000.0, 19'000.0})
        QVERIFY2(lightness(at, 500) > 150, qPrintable(QString("sample %1: %2").arg(at).arg(lightness(at, 500))));
    for (double at : {2'000.0, 9'000.0, 21'000.0, 35'000.0})
        QVERIFY2(lightness(at, 500) < 90, qPrintable(QString("sample %1: %2").arg(at).arg(lightness(at, 500))));
    for (double hz : {100.0, 1000.0, 1800.0})
        QVERIFY2(lightness(15'000, hz) < 90, qPrintable(QString("%1 Hz: %2").arg(hz).arg(lightness(15'000, hz))));
    QVERIFY2(notes->text().contains("each pixel the largest of the segments and bins in it"), qPrintable(notes->text()));
}

// A run long enough for its kept spectrogram to draw the whole of it: the
// picture made as the logs were first read, and made again from a read of
// its own when the run opens from its kept summary, are the same, with the
// tone lit where it sounds and every segment counted.
// The run is taken before the first read has kept its spectrogram's last
// segments: a script's picture of the spectrogram waits for them (it ended
// with status 2 and no picture when it came first), and is stuck only once
// they are kept with no work left for it.
void TestReview::a_spectrogram_picture_waits_for_the_first_reads_last_segments()
{
    Review review;
    review.reading = std::make_shared<RunReading>();
    review.reading->job.done = true;
    const ReviewViewRow& row = review_view_rows[spectrogram_view];
    row.want_picture(review);
    QVERIFY(!row.picture_stuck(review));
    review.reading->spectrogram_done = true;
    QVERIFY(row.picture_stuck(review));
}

// Zoomed with the wheel and the pointer kept still, the line below the
// panels reads the samples under it as the logs hold them once the view's
// values come (it kept what the summary had given, values of no sample it
// named). X holds each sample's own number, so a reading is checked by
// itself: its X values are the numbers of the samples it names.
void TestReview::the_pointer_reads_the_view_after_the_wheel()
{
    QTemporaryDir dir;
    write_numbered_x(dir.path(), 200'000);
    ReviewRequest request;
    request.folder = dir.path().toStdString();
    request.use_cache = false;
    std::ostringstream echo, messages;
    Console console;
    open_console(console, echo, messages);
    std::unique_ptr<QWidget> window(create_main_window(default_window_size, true));
    QLabel* notes = add_status_area(window.get());
    static const QRegularExpression form("^samples? ([0-9,]+)(?: to ([0-9,]+))?: X ([0-9.e+]+)(?: to ([0-9.e+]+))?,");
    auto number = [](const QString& text) { return text.isEmpty() ? -1.0 : QString(text).remove(',').toDouble(); };
    // A reading whose X values are the numbers of the samples it names.
    auto true_reading = [&](const QString& text) {
        const QRegularExpressionMatch match = form.match(text);
        if (!match.hasMatch())
            return false;
        const double first = number(match.captured(1)), low = number(match.captured(3));
        const double last = match.captured(2).isEmpty() ? first : number(match.captured(2));
        const double high = match.captured(4).isEmpty() ? low : number(match.captured(4));
        return first == low && last == high;
    };
    QLabel* pointer = nullptr;
    QCustomPlot* panel = nullptr;
    QString last_read;
    bool wheeled = false, read_true = false;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 30000)
            return window->close(), void();
        if (!panel) {
            // The whole run read and taken (a slow build draws it growing
            // first, and taking it draws the whole run again).
            bool taken = false;
            for (QLabel* label : window->findChildren<QLabel*>())
                taken = taken || label->text() == "samples 1 to 200,000 of 200,000";
            for (QProgressBar* bar : window->findChildren<QProgressBar*>())
                taken = taken && !bar->isVisible();
            for (QCustomPlot* plot : window->findChildren<QCustomPlot*>())
                if (taken && plot->isVisible() && plot->graphCount() > 0 && plot->graph(0)->dataCount() > 0)
                    panel = plot;
            return;
        }
        const QPointF at(panel->axisRect()->left() + 0.4 * panel->axisRect()->width(), panel->axisRect()->center().y());
        if (!pointer) {
            QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &move);
            for (QLabel* label : window->findChildren<QLabel*>())
                if (label->text().startsWith("sample"))
                    pointer = label;
            return;
        }
        if (!wheeled) {
            wheeled = true;
            for (int step = 0; step < 25; ++step) {
                QWheelEvent wheel(at, panel->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(panel, &wheel);
            }
            return;
        }
        // The values of the view come from the logs on a thread of their
        // own: once they have come, without a move, the reading is of the
        // one sample under the pointer (some 750 samples are in view across
        // 830 pixels), where the summary's gave a block of them.
        last_read = pointer->text();
        const QRegularExpressionMatch match = form.match(last_read);
        const bool one = match.hasMatch() && (match.captured(2).isEmpty()
                                              || number(match.captured(2)) - number(match.captured(1)) <= 1);
        if (true_reading(last_read) && one) {
            read_true = true;
            window->close();
        }
    });
    driver.start(20);
    QCOMPARE(review_run(request, console, window.get(), notes), 0);
    end_console(console);
    QVERIFY(pointer);
    QVERIFY(wheeled);
    QVERIFY2(read_true, qPrintable(last_read));
}

void TestReview::every_column_reads_as_drawn_data()
{
    QTest::addColumn<bool>("in_time");
    QTest::addColumn<qlonglong>("lower");
    QTest::addColumn<qlonglong>("upper");
    QTest::newRow("the whole run in time") << true << 0LL << 60'000LL;
    QTest::newRow("across the pause in time") << true << 15'000LL << 31'000LL;
    QTest::newRow("the rate changing in time") << true << 30'000LL << 50'000LL;
    QTest::newRow("the whole run by sample") << false << 0LL << 60'000LL;
}

// The pointer's column and the drawn column are one: across every pixel
// column of a run whose rate changes and that pauses, each column reads
// the samples drawn in it, from the logs, and every sample in view is read
// in exactly one column; each point drawn lies in a column that reads it.
void TestReview::every_column_reads_as_drawn()
{
    QFETCH(bool, in_time);
    QFETCH(qlonglong, lower);
    QFETCH(qlonglong, upper);
    QTemporaryDir dir;
    write_logs(dir.path(), 60'000);
    TimeLines time_lines;
    take_time_text(time_lines, paused_and_changing.constData(), std::size_t(paused_and_changing.size()));
    end_time_text(time_lines);
    QVERIFY(time_lines.times.said.empty());
    const std::vector<RunEvent>& events = time_lines.times.events;
    const SampleTimes times = sample_times(events, summarise_times(events).rate_hz, 0, 1);
    const std::unique_ptr<RecordedRun> run = read_folder(dir.path());
    const RunShown shown = run_shown(*run);
    ReviewView view = whole_run(shown);
    show_range(view, lower, upper);
    constexpr int width = 339;
    auto place_of = [&](double x) { return in_time ? seconds_at(times, x) : x; };
    const double from = place_of(double(view.lower)), to = place_of(double(view.upper));
    const std::vector<double> edges
        = in_time ? time_column_edges(times, from, to, width, view.first_x, view.last_x) : std::vector<double>();
    OpenLogs logs;
    const ViewLines lines = view_lines(*run, shown, view, width, &logs, edges);
    QVERIFY(lines.by_columns && lines.exact && lines.complete);

    std::vector<PointerReading> read(width);
    SampleNumber next = view.lower + 1;
    int empty = 0;
    for (int column = 0; column < width; ++column) {
        // The pointer anywhere on the column's pixel reads the same.
        const double left = column_start(from, to, width, column), right = column_start(from, to, width, column + 1);
        read[std::size_t(column)] = reading_of_column(lines, width, column_under(from, to, width, left));
        const PointerReading& reading = read[std::size_t(column)];
        const PointerReading again = reading_of_column(lines, width, column_under(from, to, width, (left + 3 * right) / 4));
        QCOMPARE(again.first, reading.first);
        QCOMPARE(again.last, reading.last);
        if (!reading.any) {
            ++empty;
            continue;
        }
        const QString where = QString("column %1: samples %2 to %3").arg(column).arg(reading.first).arg(reading.last);
        QVERIFY2(reading.first == next, qPrintable(where + QString(", sample %1 expected first").arg(next)));
        next = reading.last + 1;
        for (SampleNumber k = reading.first; k <= reading.last; ++k) {
            // Taken within the column's time, at the right edge the edge's own.
            const int at = column_under(from, to, width, place_of(double(k - 1)));
            QVERIFY2(at == column || (column == width - 1 && at == width), qPrintable(where + QString(": %1 in column %2").arg(k).arg(at)));
        }
        for (int axis = 0; axis < 3; ++axis) {
            double low = recorded_value(reading.first, axis), high = low;
            for (SampleNumber k = reading.first; k <= reading.last; ++k) {
                low = std::min(low, recorded_value(k, axis));
                high = std::max(high, recorded_value(k, axis));
            }
            QCOMPARE(reading.low[axis], low);
            QCOMPARE(reading.high[axis], high);
        }
    }
    QCOMPARE(next, view.upper + 2);  // through the sample at the right edge
    QCOMPARE(empty > 0, in_time && lower < 20'000 && upper > 20'000);  // the pause's columns read nothing

    // Each point drawn in view lies in a column that reads its value (the
    // first column's a pixel in, where a spike in it shows).
    auto holds = [&](int column, int axis, double value) {
        const PointerReading& reading = read[std::size_t(column)];
        return reading.any && reading.low[axis] <= value && value <= reading.high[axis];
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < lines.keys[axis].size(); ++i) {
            const double key = lines.keys[axis][i], value = lines.values[axis][i];
            if (std::isnan(value) || key < double(view.lower) || key > double(view.upper))
                continue;
            const int column = std::min(column_under(from, to, width, place_of(key)), width - 1);
            QVERIFY2(holds(column, axis, value) || (column == 1 && holds(0, axis, value)),
                     qPrintable(QString("a point of axis %1 at x %2 drawn in column %3").arg(axis).arg(key).arg(column)));
        }
    }
}

// In the window, on the time axis of a run that pauses: the pointer moved
// across every pixel column of the X panel reads each sample in exactly
// one column, none left out, with the logs' values (X of sample k is k),
// and the columns within the pause read nothing.
void TestReview::the_pointer_reads_every_column_of_a_time_axis()
{
    QTemporaryDir dir;
    constexpr SampleNumber count = 60'000;
    write_numbered_x(dir.path(), count);
    QFile file(dir.filePath("data_time.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(paused_and_changing);
    file.close();
    ReviewRequest request;
    request.folder = dir.path().toStdString();
    request.use_cache = false;
    std::ostringstream echo, messages;
    Console console;
    open_console(console, echo, messages);
    std::unique_ptr<QWidget> window(create_main_window(default_window_size, true));
    QLabel* notes = add_status_area(window.get());
    static const QRegularExpression form("^samples? ([0-9,]+)(?: to ([0-9,]+))? at [0-9:.]+: X ([0-9.e+]+)(?: to ([0-9.e+]+))?,");
    auto number = [](const QString& text) { return QString(text).remove(',').toDouble(); };
    QString fault = "not read";
    int empty = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 30000)
            return window->close(), void();
        QCustomPlot* panel = nullptr;
        for (QCustomPlot* plot : window->findChildren<QCustomPlot*>())
            if (plot->isVisible() && plot->geometry().topLeft() == QPoint(10, 10) && plot->graph(0)->dataCount() > 0)
                panel = plot;
        QLabel* range = nullptr;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text().startsWith("samples 1 to 60,000 of 60,000;"))
                range = label;  // the run is taken
        if (!panel || !range)
            return;
        // Sweep the plot area: each column's reading, in order.
        double next = 1;
        empty = 0;
        fault.clear();
        const QRect area = panel->axisRect()->rect();
        for (int x = area.left(); x <= area.right() && fault.isEmpty(); ++x) {
            const QPointF at(x, area.center().y());
            QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &move);
            QString text;
            for (QLabel* label : window->findChildren<QLabel*>())
                if (label->text().startsWith("sample") && label != range)
                    text = label->text();
                else if (label->text() == "no sample here")
                    text = label->text();
            if (text == "no sample here") {
                ++empty;
                continue;
            }
            const QRegularExpressionMatch match = form.match(text);
            if (!match.hasMatch()) {
                fault = QString("column %1 reads \"%2\"").arg(x).arg(text);
                break;
            }
            const double first = number(match.captured(1)), low = number(match.captured(3));
            const double last = match.captured(2).isEmpty() ? first : number(match.captured(2));
            const double high = match.captured(4).isEmpty() ? low : number(match.captured(4));
            if (first != next || low != first || high != last)
                fault = QString("column %1 reads \"%2\", sample %3 next").arg(x).arg(text).arg(next);
            next = last + 1;
        }
        if (fault.isEmpty() && next != count + 1)
            fault = QString("the last column read ends before sample %1").arg(next);
        if (fault.isEmpty())
            window->close();
    });
    driver.start(50);
    QCOMPARE(review_run(request, console, window.get(), notes), 0);
    end_console(console);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(empty > 0);  // the pause's columns
}

void TestReview::each_axis_says_what_it_shows_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("title");  // the X panel's
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("time view, no times") << int(time_view) << 0.0 << "X Acceleration (g) vs sample" << "sample"
                                         << "Acceleration (g)";
    QTest::newRow("time view, with a rate") << int(time_view) << 4000.0 << "X Acceleration (g) vs time"
                                            << "time (h:mm:ss)" << "Acceleration (g)";
    QTest::newRow("spectrum") << int(spectrum_view) << 4000.0
                              << "X acceleration spectral density (g/\u221aHz) vs frequency (Hz)" << "frequency (Hz)"
                              << "spectral density (g/\u221aHz)";
    QTest::newRow("spectrogram, in time as the time view") << int(spectrogram_view) << 4000.0
                                                           << "X spectrogram: frequency (Hz) vs time (h:mm:ss)"
                                                           << "time (h:mm:ss)" << "frequency (Hz)";
}

// In review every axis says its quantity and unit, and each title agrees
// with its x axis (the live time view keeps the labels of its own, checked
// with its panels).
void TestReview::each_axis_says_what_it_shows()
{
    QFETCH(int, view);
    QFETCH(double, rate);
    QFETCH(QString, title);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QTemporaryDir dir;
    // Six seconds at 4000 Hz and the sample at 6 s: a tick at the right edge.
    write_tone_on_x(dir.path(), 24'001, 0, 24'001);
    ReviewRequest request;
    request.folder = dir.path().toStdString();
    request.use_cache = false;
    request.rate_hz = rate;
    request.view = view;
    request.segment = 256;
    request.png = dir.filePath("view.png").toStdString();
    const WindowReview reviewed = review_in_a_window(request);
    QCOMPARE(reviewed.status, 0);
    QCOMPARE(reviewed.shown.size(), 3);
    QCustomPlot* plot = reviewed.shown.front();
    for (QCustomPlot* shown : reviewed.shown)
        if (shown->geometry().topLeft() == QPoint(10, 10))
            plot = shown;
    auto* shown_title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
    QVERIFY(shown_title);
    QCOMPARE(shown_title->text(), title);
    QCOMPARE(plot->xAxis->label(), x);
    QCOMPARE(plot->yAxis->label(), y);
    // No tick label runs into what stands right of the plot area (the
    // spectrogram's colour scale) or past the panel.
    double room = plot->width();
    for (int i = 0; i < plot->plotLayout()->elementCount(); ++i)
        if (auto* scale = qobject_cast<QCPColorScale*>(plot->plotLayout()->elementAt(i)))
            room = std::min(room, double(scale->outerRect().left()));
    const QFontMetricsF metrics(plot->xAxis->tickLabelFont());
    const QVector<double> ticks = plot->xAxis->tickVector();
    const QVector<QString> labels = plot->xAxis->tickVectorLabels();
    QCOMPARE(ticks.size(), labels.size());
    int labelled = 0;
    for (int i = 0; i < ticks.size(); ++i) {
        if (labels[i].isEmpty())
            continue;
        ++labelled;
        const double right = plot->xAxis->coordToPixel(ticks[i]) + metrics.horizontalAdvance(labels[i]) / 2;
        QVERIFY2(right <= room, qPrintable(QString("\"%1\" reaches %2 of %3").arg(labels[i]).arg(right).arg(room)));
    }
    QVERIFY(labelled >= 2);
    // The sensor's noise, dashed, is drawn over the density's trace.
    if (view == spectrum_view) {
        QCPGraph *noise = nullptr, *density = nullptr;
        for (int g = 0; g < plot->graphCount(); ++g)
            (plot->graph(g)->pen().style() == Qt::DashLine ? noise : density) = plot->graph(g);
        QVERIFY(noise && density && noise->dataCount() == 2 && density->dataCount() > 0);
        QVERIFY(noise->layer()->index() > density->layer()->index());
        // Its y axis spans whole decades, each labelled.
        const auto ticker = plot->yAxis->ticker().dynamicCast<QCPAxisTickerText>();
        QVERIFY(ticker);
        const QCPRange range = plot->yAxis->range();
        const double decades = std::log10(range.upper) - std::log10(range.lower);
        QVERIFY(std::abs(decades - std::round(decades)) < 1e-9);
        QCOMPARE(ticker->ticks().size(), int(std::round(decades)) + 1);
        QVERIFY(plot->yAxis->visible());
    }
}

// A stretch too short for a spectrum says so in full inside the panels'
// area (it was cut off at the window's edge), with no axes measuring
// nothing around it.
void TestReview::a_stretch_too_short_says_so_in_the_panels()
{
    QTemporaryDir dir;
    write_tone_on_x(dir.path(), 1000, 0, 1000);
    ReviewRequest request;
    request.folder = dir.path().toStdString();
    request.use_cache = false;
    request.rate_hz = 4000;
    request.view = spectrum_view;
    request.png = dir.filePath("view.png").toStdString();
    const WindowReview reviewed = review_in_a_window(request);
    QCOMPARE(reviewed.status, 2);
    const QString said = "samples 1 to 1,000 are 1,000 samples: a spectrum needs a segment of 4,096 consecutive samples"
                         " (give a longer stretch or a smaller --segment)";
    QCOMPARE(reviewed.shown.size(), 3);
    for (QCustomPlot* plot : reviewed.shown) {
        QVERIFY(!plot->xAxis->visible() && !plot->yAxis->visible());
        QCPItemText* message = nullptr;
        for (int i = 0; i < plot->itemCount(); ++i)
            if (auto* text = qobject_cast<QCPItemText*>(plot->item(i)); text && text->visible())
                message = text;
        QVERIFY(message);
        QCOMPARE(message->text().replace('\n', ' '), said);
        // Every line of it within the panel.
        const QFontMetrics metrics(message->font());
        for (const QString& line : message->text().split('\n'))
            QVERIFY2(metrics.horizontalAdvance(line) <= plot->width(), qPrintable(line));
    }
}

void TestReview::the_whole_runs_spectrogram_comes_with_its_first_read()
{
    QTemporaryDir dir, cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    write_tone_on_x(dir.path(), 400'000, 200'000, 240'000);
    ReviewRequest request = spectrogram_of(dir.path());
    QImage pictures[2];
    for (int time = 0; time < 2; ++time) {
        request.png = dir.filePath(QString("spectrogram-%1.png").arg(time)).toStdString();
        const WindowReview reviewed = review_in_a_window(request);
        QCOMPARE(reviewed.status, 0);
        QCOMPARE(reviewed.said, QString());
        QVERIFY2(reviewed.notes->text().contains("3,124 segments of 256 in view"), qPrintable(reviewed.notes->text()));
        pictures[time] = reviewed.picture;
        QVERIFY(!pictures[time].isNull());
        if (time > 0)
            continue;
        QCustomPlot* x = reviewed.shown[0];
        const int rows = qobject_cast<QCPColorMap*>(x->plottable(0))->data()->valueSize();
        auto lightness = [&](double sample_x) {
            const QPoint at = QPoint(int(x->xAxis->coordToPixel(sample_x)), int(x->yAxis->coordToPixel(rows * 500.0 / 2000))) + x->pos();
            return qGray(pictures[0].pixel(at));
        };
        QVERIFY2(lightness(220'000) > 150, qPrintable(QString::number(lightness(220'000))));
        QVERIFY2(lightness(100'000) < 90, qPrintable(QString::number(lightness(100'000))));
        QVERIFY(QDir(QDir(cache.path()).filePath("accel-plot")).entryList({"*.summary"}, QDir::Files).size() == 1);
    }
    QVERIFY(pictures[0] == pictures[1]);
}

// Memory too short to keep the whole run's spectrogram (its groups' 2 MB
// a axis for segments of 256) is said in one line, and the view is worked
// out from the logs instead: the tone still lit.
void TestReview::short_of_memory_for_the_whole_runs_spectrogram()
{
    QTemporaryDir dir;
    write_tone_on_x(dir.path(), 400'000, 200'000, 240'000);
    ReviewRequest request = spectrogram_of(dir.path());
    request.use_cache = false;
    request.png = dir.filePath("spectrogram.png").toStdString();
    const std::size_t groups = 8192 * 129 * sizeof(std::uint16_t);
    failing_from = groups;
    failing_below = groups + 1;
    const WindowReview reviewed = review_in_a_window(request);
    failing_from = 0;
    failing_below = 0;
    QCOMPARE(reviewed.status, 0);
    QCOMPARE(reviewed.said, QString("not enough memory to keep the run's spectrogram: each view's is worked out from the logs\n"));
    QVERIFY2(reviewed.notes->text().contains("3,124 segments of 256 in view"), qPrintable(reviewed.notes->text()));
}

QTEST_MAIN(TestReview)
#include "tst_review.moc"
