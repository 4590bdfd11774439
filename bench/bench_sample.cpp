// What one sample costs, step by step and for a whole tick. Runs on the Qt
// platform of the environment (offscreen when there is no display).
#include "acquisition/parse_sample_line.h"
#include "analysis/kept_spectrogram.h"
#include "analysis/welch.h"
#include "acquisition/serial_port/serial_link.h"
#include "console/echo_line.h"
#include "display/panels/plot_panels.h"
#include "display/run_status.h"
#include "display/panels/main_window.h"
#include "control/run.h"
#include "pseudo_terminal.h"
#include "run_files/format_value.h"
#include "recording/time_file.h"
#include "run_on_port.h"

#include <QApplication>
#include <QDir>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <chrono>
#include <cmath>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

const std::string typical_line = "0.012345 -0.023456 0.998765\r\n";

Sample wobble(long k)
{
    return Sample{0.1 * double(k % 17) / 17, -0.05, 1.0 + 0.01 * double(k % 5)};
}

void parse_line(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_sample_line(typical_line.data(), typical_line.size()));
}
BENCHMARK(parse_line);

void format_a_value(benchmark::State& state)
{
    double value = 0.998765;
    for (auto _ : state) {
        std::string text = format_value(value);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(format_a_value);

void echo_a_sample(benchmark::State& state)
{
    for (auto _ : state) {
        std::string line = echo_line(Sample{0.012345, -0.023456, 0.998765});
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(echo_a_sample);

// Logs in a folder of their own, and their messages, for one benchmark.
struct LogsFolder {
    QString home = QDir::currentPath();
    QTemporaryDir dir;
    std::ostringstream said;
    ConsoleOut messages;
    LogsFolder()
    {
        QDir::setCurrent(dir.path());
        open_console_out(messages, said, 1 << 20);
    }
    ~LogsFolder() { QDir::setCurrent(home); }
};

// The event thread's share of recording: a sample handed to the logs' writer.
void hand_a_sample_to_the_logs(benchmark::State& state)
{
    LogsFolder folder;
    Recorder recorder;
    empty_logs(recorder.logs, folder.messages);
    start_recorder(recorder, folder.messages);
    SampleNumber number = 0;
    for (auto _ : state) {
        ++number;
        record_sample(recorder, wobble(number), number, 0);
    }
    finish_recording(recorder, -1);
}
BENCHMARK(hand_a_sample_to_the_logs);

// The writer's share, per sample, in passes of `range(0)` samples: 4 is a
// pass every millisecond at 4000 lines/s.
void write_a_sample_in_passes(benchmark::State& state)
{
    LogsFolder folder;
    SampleLogs logs;
    empty_logs(logs, folder.messages);
    const SampleNumber per_pass = state.range(0);
    SampleNumber number = 0;
    for (auto _ : state) {
        ++number;
        logs.waiting.push_back({number, wobble(number), 0});
        if (number % per_pass == 0)
            write_pass(logs, folder.messages);
    }
}
BENCHMARK(write_a_sample_in_passes)->Arg(1)->Arg(4)->Arg(16);

// The time file's second, all of it: the mark a second handed over, the
// writer's pass that appends it and the file forced to the disk, as the
// logs are once a second. Against a second of a core it is the time
// file's share of the CPU at any rate.
void time_file_second(benchmark::State& state)
{
    LogsFolder folder;
    TimeFile file;
    empty_time_file(file, folder.messages);
    SampleNumber number = 1;
    long long us = utc_now_us();
    for (auto _ : state) {
        number += 4000;
        us += 1'000'000;
        file.waiting.push_back({number, us, TimeMark::at});
        write_time_pass(file, folder.messages);
        make_time_durable(file, folder.messages);
    }
}
BENCHMARK(time_file_second);

void add_a_sample(benchmark::State& state)
{
    SampleWindows windows;
    long k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(add_sample(windows, wobble(++k)));
}
BENCHMARK(add_a_sample);

// A vibration that spans much of the panels' height, with noise: what a long
// page's columns show at their tallest.
Sample vibration(long k)
{
    const double wave = 0.8 * std::sin(double(k) * 0.37) + 0.2 * std::sin(double(k) * 2.9);
    return Sample{wave, -wave, 0.5 * wave};
}

// A sample into windows of a page of the given length, on panels 340 pixels
// across: by value up to 340, by column past it; the same work whatever the page.
void add_a_sample_to_a_page(benchmark::State& state)
{
    SampleWindows windows = make_sample_windows(state.range(0), 340);
    long k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(add_sample(windows, vibration(++k)));
}
BENCHMARK(add_a_sample_to_a_page)->Arg(100)->Arg(4000)->Arg(1'000'000)->Arg(10'000'000);

// What the status below the Z panel costs a sample: its spread's sums.
void note_a_sample_spread(benchmark::State& state)
{
    RunStatus status;
    long k = 0;
    for (auto _ : state) {
        ++k;
        note_sample_spread(status, wobble(k), double(k) * 0.25);
    }
    benchmark::DoNotOptimize(status.last.count);
}
BENCHMARK(note_a_sample_spread);

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Three panels in a shown window, with a page and a half of samples.
struct Panels {
    std::unique_ptr<QWidget> window{create_main_window()};
    PlotPanels panels = build_plot_panels(window.get());
    SampleWindows windows;
    long k = 0;
    Panels()
    {
        window->show();
        settle_events(200);
        for (; k < 150; ++k)
            show_sample(panels, add_sample(windows, wobble(k)), windows);
        paint_when_due(panels, windows, now_ms());
        settle_events(50);
    }
};

// Under valgrind time runs tens of times slower, which would paint far more
// often per sample: fixed-count runs take a sample every 1.1 ms (the tick's
// pace in a real window) on a clock of their own.
bool own_clock = false;

// What a tick's drawing costs per sample: the sample noted, the three lines
// redrawn (and the whole panels when the page moves) and the window painted
// once per frame.
// A segment of the run's spectrogram as its first read makes it: the
// three axes' densities, then kept in its group.
void keep_a_segment(benchmark::State& state)
{
    const int n = int(state.range(0));
    WelchSum welch = make_welch_sum(n, 1.0);
    std::vector<double> values(static_cast<std::size_t>(n));
    std::vector<double> density[3];
    for (int i = 0; i < n; ++i)
        values[std::size_t(i)] = std::sin(0.3 * i) + 0.001 * (i % 7);
    for (std::vector<double>& axis : density)
        axis.resize(std::size_t(n / 2 + 1));
    KeptSpectrogram kept = make_kept_spectrogram(n, 1 << 14);
    double x = 0;
    for (auto _ : state) {
        for (std::vector<double>& axis : density)
            segment_density(welch, values.data(), axis);
        keep_segment(kept, x, x + n / 2, density);
        x += n / 2;
    }
    state.SetItemsProcessed(state.iterations() * n / 2);
}
BENCHMARK(keep_a_segment)->Arg(4096);

void a_segment_density(benchmark::State& state)
{
    const int n = int(state.range(0));
    WelchSum welch = make_welch_sum(n, 1.0);
    std::vector<double> values(static_cast<std::size_t>(n));
    std::vector<double> density(std::size_t(n / 2 + 1));
    for (int i = 0; i < n; ++i)
        values[std::size_t(i)] = std::sin(0.3 * i) + 0.001 * (i % 7);
    for (auto _ : state) {
        segment_density(welch, values.data(), density);
        benchmark::DoNotOptimize(density.data());
    }
}
BENCHMARK(a_segment_density)->Arg(4096);

void draw_three_panels(benchmark::State& state)
{
    Panels p;
    double clock = now_ms();
    for (auto _ : state) {
        note_drawing(p.panels, add_sample(p.windows, wobble(++p.k)));
        clock = own_clock ? clock + 1.1 : now_ms();
        paint_when_due(p.panels, p.windows, clock);
        QApplication::processEvents();
    }
    state.counters["frames"] = double(p.panels.frames);
}
BENCHMARK(draw_three_panels);

// A frame's drawing of a full page that has not moved: the three lines made
// from the windows (the values of a page of 100, the columns of a long one)
// and redrawn, and the window painted. The second argument: 0 a sensor at
// rest (a tenth of a g of ripple), 1 a vibration over half the panels' height.
void draw_a_full_page(benchmark::State& state)
{
    std::unique_ptr<QWidget> window{create_main_window()};
    PlotPanels panels = build_plot_panels(window.get());
    window->show();
    settle_events(200);
    SampleWindows windows = make_sample_windows(state.range(0), panels.columns);
    Drawing drawing;
    for (long k = 1; k <= state.range(0); ++k)
        drawing = add_sample(windows, state.range(1) ? vibration(k) : wobble(k));
    show_sample(panels, drawing, windows);
    paint_when_due(panels, windows, now_ms());
    settle_events(50);
    for (auto _ : state) {
        show_sample(panels, drawing, windows);
        for (QCustomPlot* plot : panels.panel)
            plot->setUpdatesEnabled(true);
        QApplication::processEvents();
    }
    state.counters["points"] = double(panels.panel[0]->graph(0)->dataCount());
}
BENCHMARK(draw_a_full_page)->Args({100, 0})->Args({1'000'000, 0})->Args({100, 1})->Args({1'000'000, 1});

// One paint of the three panels into the window.
void paint_three_panels(benchmark::State& state)
{
    Panels p;
    for (auto _ : state) {
        for (QCustomPlot* plot : p.panels.panel)
            plot->update();
        QApplication::processEvents();
    }
}
BENCHMARK(paint_three_panels);

// A full redraw of the three panels and its paint: what every sample cost
// when nothing was kept between samples, and what a page change costs.
void full_redraw_three_panels(benchmark::State& state)
{
    Panels p;
    for (auto _ : state) {
        for (QCustomPlot* plot : p.panels.panel)
            plot->replot(QCustomPlot::rpQueuedRefresh);
        QApplication::processEvents();
    }
}
BENCHMARK(full_redraw_three_panels);

// One tick's whole work with one line waiting: take it from the port, parse,
// echo, record and add it, then draw and paint when a frame is due.
void whole_tick(benchmark::State& state)
{
    const QString home = QDir::currentPath();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    PseudoTerminal device = open_pseudo_terminal();
    std::ofstream null_echo("/dev/null");
    std::ostringstream messages;
    Run run;
    std::unique_ptr<QWidget> window = run_on_port(run, device.path, null_echo, messages);
    if (!window) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    settle_events(200);
    press_start(run);
    hold_ticks(run);

    // One line waiting per tick, as a device slower than the ticks sends them.
    for (auto _ : state) {
        state.PauseTiming();
        write_bytes(device, typical_line);
        while (untaken_bytes(run.link) < static_cast<long long>(typical_line.size()))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        tick_once(run);
        QApplication::processEvents();
    }
    state.counters["samples"] = double(run.windows.plotno);
    window.reset();
    close_pseudo_terminal(device);
    QDir::setCurrent(home);
}
BENCHMARK(whole_tick);

}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    benchmark::AddCustomContext("qt_platform", QGuiApplication::platformName().toStdString());
    // A fixed count makes instruction counts (valgrind --tool=callgrind)
    // comparable between builds: ACCEL_BENCH_ITERATIONS=2000.
    if (const long fixed = qEnvironmentVariableIntValue("ACCEL_BENCH_ITERATIONS"); fixed > 0) {
        own_clock = true;
        benchmark::RegisterBenchmark("draw_three_panels/fixed", draw_three_panels)->Iterations(fixed);
        benchmark::RegisterBenchmark("full_redraw_three_panels/fixed", full_redraw_three_panels)->Iterations(fixed);
        benchmark::RegisterBenchmark("whole_tick/fixed", whole_tick)->Iterations(fixed);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
