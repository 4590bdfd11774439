// accel-review-frames: the review window's figures on a recorded run, in a
// real window: time to the first picture, resident memory, and the time of
// each frame over a scripted sequence of zoom and pan steps, from the whole
// run down to 100 samples and along it: the frame the window draws at once
// from the summary, and apart from it the values read from the logs for the
// picture drawn again (off the window's thread in the program). With
// --cold, the system's page cache is dropped before the steps (where it
// may be), so the logs' values come from the disk. With --simplest, the
// same for the simplest way: every record read into memory and drawn by the
// plotting library as it comes. With --spectrogram, the spectrogram view
// at 4000 Hz: the whole run's first, kept as the run is read, then each
// step's frame as the window draws it once the view settles (the time
// view's lines for the hidden panels, the grid drawn from the kept one),
// and apart from it, where the kept one is not fine enough, the step's own
// grid worked out from the logs (off the window's thread in the program).
//   accel-review-frames [--cold | --simplest | --spectrogram] DIR
#include "analysis/welch.h"
#include "display/panels/plot_panels.h"
#include "display/panels/views.h"
#include "display/panels/spectrogram_panels.h"
#include "display/panels/spectrum_panels.h"
#include "display/panels/main_window.h"
#include "review/review_view.h"
#include "review/run_reading.h"
#include "review/spectra/run_spectrogram.h"
#include "review/spectra/stretch_spectrogram.h"

#include <qcustomplot.h>

#include <QApplication>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double resident_mb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

// The steps: zoom in by 0.8 about a point two fifths in until 100 samples
// show, then pan by a tenth 40 times, then zoom out to the whole run.
std::vector<std::pair<SampleNumber, SampleNumber>> steps(SampleNumber count)
{
    RunShown run;
    run.stretches = 1;
    run.count = count;
    run.first = 1;
    run.last = count;
    ReviewView view = whole_run(run);
    std::vector<std::pair<SampleNumber, SampleNumber>> ranges;
    const double at = double(count) * 0.4;
    while (view.upper - view.lower > 100) {
        zoom_at(view, 0.8, at);
        ranges.emplace_back(view.lower, view.upper);
    }
    for (int i = 0; i < 40; ++i) {
        pan_by(view, (view.upper - view.lower) / 10);
        ranges.emplace_back(view.lower, view.upper);
    }
    while (view.upper - view.lower < count - 1) {
        zoom_at(view, 1.25, at);
        ranges.emplace_back(view.lower, view.upper);
    }
    return ranges;
}

void report(const char* how, double first_ms, std::vector<double> frames)
{
    std::sort(frames.begin(), frames.end());
    std::printf("| %s | %.0f ms | %.1f MB | %.2f ms | %.2f ms | %.2f ms (%zu frames) |\n", how, first_ms, resident_mb(),
                frames[frames.size() / 2], frames[std::min(frames.size() - 1, frames.size() * 99 / 100)], frames.back(),
                frames.size());
}

bool drop_page_cache()
{
    std::FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (!drop)
        return false;
    const bool done = std::fputs("1\n", drop) >= 0;
    return std::fclose(drop) == 0 && done;
}

void paint(PlotPanels& panels)
{
    for (QCustomPlot* plot : panels.panel)
        plot->replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
}

// The run read as review's first read does; none if there is nothing to show.
std::unique_ptr<RecordedRun> read_whole(const std::string& folder, const ShownSink& sink = {})
{
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    auto run = std::make_unique<RecordedRun>();
    read_run(*run, folder, progress, stop, sink);
    if (run->unreadable || run_shown(*run).count == 0)
        return nullptr;
    return run;
}

int review_way(const std::string& folder, bool cold)
{
    const auto start = Clock::now();
    std::unique_ptr<QWidget> window(create_main_window());
    PlotPanels panels = build_plot_panels(window.get());
    window->show();
    const std::unique_ptr<RecordedRun> run = read_whole(folder);
    if (!run)
        return 1;
    const RunShown shown = run_shown(*run);
    ReviewView view = whole_run(shown);
    OpenLogs logs;
    ViewLines lines = view_lines(*run, shown, view, panels.columns, &logs);
    show_lines(panels, double(view.lower), double(view.upper), lines.keys, lines.values, !lines.by_columns);
    paint(panels);
    const double first_ms = ms_since(start);
    if (cold && !drop_page_cache()) {
        std::fprintf(stderr, "accel-review-frames: cannot drop the page cache here\n");
        return 1;
    }
    std::vector<double> frames, values;
    for (auto [lower, upper] : steps(shown.count)) {
        auto frame = Clock::now();
        show_range(view, lower, upper);
        lines = view_lines(*run, shown, view, panels.columns, nullptr);
        show_lines(panels, double(view.lower), double(view.upper), lines.keys, lines.values, !lines.by_columns);
        paint(panels);
        frames.push_back(ms_since(frame));
        frame = Clock::now();
        lines = view_lines(*run, shown, view, panels.columns, &logs);
        values.push_back(ms_since(frame));
        show_lines(panels, double(view.lower), double(view.upper), lines.keys, lines.values, !lines.by_columns);
        paint(panels);
    }
    report(cold ? "the review window's frames, page cache dropped" : "the review window's frames", first_ms, frames);
    report(cold ? "its values read for each, page cache dropped" : "its values read for each", first_ms, values);
    return 0;
}

int spectrogram_way(const std::string& folder)
{
    const auto start = Clock::now();
    std::unique_ptr<QWidget> window(create_main_window());
    Views views;
    make_views(views, window.get(), plot_range_g);
    PlotPanels& panels = views.time;
    SpectrogramPanels& spectrogram = views.spectrogram;
    show_view(views, spectrogram_view);
    window->show();
    RunSpectrogram whole;
    start_run_spectrogram(whole, default_segment, {});
    const std::unique_ptr<RecordedRun> run = read_whole(folder, run_spectrogram_sink(whole));
    end_run_spectrogram(whole, true);
    if (!run)
        return 1;
    const RunShown shown = run_shown(*run);
    SpectrumRequest request;
    request.folder = folder;
    request.rate_hz = 4000;
    set_spectrogram_scale(spectrogram, whole.kept.largest / request.rate_hz);
    auto kept_grid = [&](const ReviewView& view) {
        SpectrogramGrid grid = make_spectrogram_grid(spectrogram.columns, spectrogram.rows, double(view.lower),
                                                     double(view.upper), request.rate_hz, request.segment, false);
        draw_kept(whole.kept, grid);
        return grid;
    };
    auto paint_grid = [&] {
        for (QCustomPlot* plot : spectrogram.panel)
            plot->replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
    };
    ReviewView view = whole_run(shown);
    show_grid(spectrogram, kept_grid(view));
    show_spectrogram_range(spectrogram, double(view.lower), double(view.upper));
    paint_grid();
    const double first_ms = ms_since(start);
    std::vector<double> frames, grids;
    for (auto [lower, upper] : steps(shown.count)) {
        auto frame = Clock::now();
        show_range(view, lower, upper);
        const ViewLines lines = view_lines(*run, shown, view, panels.columns, nullptr);
        show_lines(panels, double(view.lower), double(view.upper), lines.keys, lines.values, !lines.by_columns);
        const SpectrogramGrid kept = kept_grid(view);
        show_grid(spectrogram, kept);
        show_spectrogram_range(spectrogram, double(view.lower), double(view.upper));
        paint_grid();
        frames.push_back(ms_since(frame));
        if (kept_draws(whole.kept.width, per_column(kept)))
            continue;
        frame = Clock::now();
        const SpectrumRequest asked = view_grid_request(request, *run, shown, double(view.lower), double(view.upper));
        const SpectrogramGrid grid = stretch_spectrogram(asked, spectrogram.columns, spectrogram.rows, double(view.lower),
                                                         double(view.upper), false).grid;
        grids.push_back(ms_since(frame));
        show_grid(spectrogram, grid);
        paint_grid();
    }
    report("the spectrogram view's frames", first_ms, frames);
    report("its grid worked out from the logs, where the kept one is not fine enough", first_ms, grids);
    return 0;
}

// Every record of a log, as a program that reads it whole would hold it.
bool read_all(const std::string& path, QVector<double>& keys, QVector<double>& values)
{
    std::ifstream log(path);
    for (std::string line; std::getline(log, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            return false;
        long long number = 0;
        double value = 0;
        std::from_chars(line.data(), line.data() + tab, number);
        std::from_chars(line.data() + tab + 1, line.data() + line.size(), value);
        keys.push_back(double(number - 1));
        values.push_back(value);
    }
    return !keys.isEmpty();
}

int simplest_way(const std::string& folder)
{
    const auto start = Clock::now();
    std::unique_ptr<QWidget> window(create_main_window());
    PlotPanels panels = build_plot_panels(window.get());
    window->show();
    const char* names[3] = {"/data_x.txt", "/data_y.txt", "/data_z.txt"};
    QVector<double> keys[3], values[3];
    for (int axis = 0; axis < 3; ++axis)
        if (!read_all(folder + names[axis], keys[axis], values[axis]))
            return 1;
    const SampleNumber count = keys[0].size();
    for (int axis = 0; axis < 3; ++axis) {
        QCPGraph* graph = panels.panel[axis]->graph(0);
        graph->setAdaptiveSampling(true);  // as the library comes
        graph->setData(keys[axis], values[axis], true);
        panels.panel[axis]->xAxis->setRange(0, double(count - 1));
    }
    paint(panels);
    const double first_ms = ms_since(start);
    std::vector<double> frames;
    for (auto [lower, upper] : steps(count)) {
        const auto frame = Clock::now();
        for (QCustomPlot* plot : panels.panel)
            plot->xAxis->setRange(double(lower), double(upper));
        paint(panels);
        frames.push_back(ms_since(frame));
    }
    report("the simplest way (every record in memory, drawn by the library)", first_ms, frames);
    return 0;
}

}

int main(int argc, char** argv)
{
    const std::string way = argc == 3 ? argv[1] : "";
    if (argc != 2 && way != "--simplest" && way != "--cold" && way != "--spectrogram") {
        std::fprintf(stderr, "usage: accel-review-frames [--cold | --simplest | --spectrogram] DIR\n");
        return 2;
    }
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    if (way == "--spectrogram")
        return spectrogram_way(argv[2]);
    return way == "--simplest" ? simplest_way(argv[2]) : review_way(argv[argc - 1], way == "--cold");
}
