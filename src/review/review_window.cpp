#include "review/review_window.h"

#include "console/console.h"
#include "display/axis_ticks.h"
#include "analysis/spectrum_figures.h"
#include "display/views.h"
#include "display/plot_panels.h"
#include "display/spectrogram_panels.h"
#include "display/spectrum_panels.h"
#include "review/detail_reading.h"
#include "review/pointer_reading.h"
#include "review/review_view.h"
#include "review/review_texts.h"
#include "review/run_info.h"
#include "review/run_opening.h"
#include "review/run_places.h"
#include "review/run_spectrogram.h"
#include "review/stretch_spectrogram.h"
#include "review/stretch_spectrum.h"
#include "review/time_axis.h"
#include "review/time_reading.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// What the reading thread shares with the window; it outlives a window
// closed while a read waits on the disk.
struct RunReading {
    RecordedRun run;
    RunTimes times;                   // the run's time file, read before the logs
    RunSpectrogram spectrogram;       // the whole run's, made as the logs are read
    std::atomic<bool> spectrogram_done{false};  // after done: its last segments kept
    std::atomic<long long> progress{0};
    std::atomic<long long> whole{1};  // the logs' bytes, for the bar
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

// A spectrum worked out on a thread of its own; let go when a newer view
// asks for another, and stopped then.
struct SpectrumJob {
    SpectrumRequest request;
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    StretchSpectrum result;
};

// The whole run's spectrogram read on a thread of its own, where the run
// came from its kept summary and the first read did not make it.
struct KeepingJob {
    RunSpectrogram spectrogram;
    std::vector<std::string> said;
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

// A spectrogram of the view worked out on a thread of its own, likewise.
struct SpectrogramJob {
    SpectrumRequest request;
    int columns = 0, rows = 0;
    double lower = 0, upper = 0;
    bool log_frequency = false;
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    StretchSpectrogram result;
};

// Everything one review holds; only the event-loop thread touches it.
struct Review {
    ReviewRequest request;
    Console* console = nullptr;
    std::shared_ptr<RunReading> reading;
    std::shared_ptr<RecordedRun> run;        // the reading's run
    std::shared_ptr<DetailReading> detail;
    RunShown shown;
    ReviewView view;
    bool whole = true;                       // the view shows the whole run: it grows with it
    Views views;                             // the time view's panels, the spectrum's, the spectrogram's
    QCPGraph* gap_marks[3] = {nullptr, nullptr, nullptr};
    QWidget* window = nullptr;
    QScrollBar* scroll = nullptr;
    QLabel* range = nullptr;
    QLabel* notes = nullptr;
    QLabel* pointer = nullptr;               // what the picture holds under the pointer
    QCPItemStraightLine* cursor[3] = {nullptr, nullptr, nullptr};
    ViewLines lines;                         // as drawn last
    SampleTimes times;                       // each sample's time, once the run is read
    AxisTime axis_time = AxisTime::samples;  // what the x axis tells
    std::vector<double> pauses;              // where measuring stood still, by x
    QProgressBar* progress = nullptr;
    SampleNumber scroll_step = 1;  // samples per step of the scroll bar, which counts in int
    bool loaded = false;           // samples are there to move about
    bool taken = false;            // the whole run is read and said
    double grown_ms = 0;           // when the picture last grew while reading
    long long asked = 0;           // the newest view asked of the detail reading
    long long picture_id = -1;     // the view whose values the picture asked for waits on
    bool changed_said = false;
    // A drag: where it began, and the view then.
    bool dragging = false;
    double drag_pixel = 0;
    ReviewView drag_view;
    int status = 0;
    // The spectrum view: the spectrum of the samples in view, worked out
    // again once the view settles.
    std::shared_ptr<SpectrumJob> job;      // the newest asked for
    StretchSpectrum spectrum_shown;        // the last one drawn
    QTimer* settle = nullptr;
    std::string time_notes;
    bool rate_said = false;
    bool picture_of_spectrum = false;      // --png --spectrum: written once it is drawn
    // The spectrogram view: every segment's density of the samples in view,
    // drawn from the last grid until the one for the view comes.
    std::shared_ptr<SpectrogramJob> grid_job;
    SpectrogramGrid grid_shown;
    bool picture_of_spectrogram = false;   // --png --spectrogram
    // The whole run's, drawn at once at any zoom its groups are fine
    // enough for: the first read's, or a read of its own.
    const KeptSpectrogram* kept = nullptr;
    std::shared_ptr<KeepingJob> keeping;
    bool keeping_taken = false;
};

int view_of(const Review& review)
{
    return review.views.shown;
}

const char* const review_notes = "The mouse wheel over a panel zooms, dragging moves,\n"
                                 "the arrow keys move by a tenth, Page Up and Page Down\n"
                                 "by a screen, Home shows the whole run.\n"
                                 "F shows each axis's spectrum.";

QCPGraph* add_gap_marks(QCustomPlot* plot)
{
    QCPGraph* marks = plot->addGraph();
    marks->setLineStyle(QCPGraph::lsNone);
    const QColor orange(255, 165, 0);
    marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDiamond, orange, orange, 7));
    return marks;
}

// The x axis tells time: each sample at its time, in seconds from the
// run's first sample, a pause as long as it lasted.
bool in_time(const Review& review)
{
    return review.times.known && review.axis_time != AxisTime::samples;
}

// Where the sample at x (n - 1 for sample n) is drawn.
double drawn_at(const Review& review, double x)
{
    return in_time(review) ? seconds_at(review.times, x) : x;
}

// A mark on the axis at each gap and pause, drawn from lower to upper, one
// a pixel column at most.
void show_gaps(Review& review, const std::vector<double>& breaks, double lower, double upper)
{
    const double per_column = (upper - lower) / std::max(review.views.time.columns, 1);
    QVector<double> keys, values;
    for (double x : breaks) {
        if (!keys.isEmpty() && x - keys.back() < per_column)
            continue;
        keys << x;
        values << -review.views.time.range_g * 0.96;
    }
    for (QCPGraph* marks : review.gap_marks)
        marks->setData(keys, values, true);
}

// The sample position under a place on the axis.
double sample_x_at(const Review& review, double place)
{
    return in_time(review) ? x_at_seconds(review.times, place, review.view.first_x, review.view.last_x) : place;
}

// The pointer at a place on the axis: a thin line across the three panels
// there, and what the column under it holds (nothing in a pause).
void show_pointer(Review& review, double place)
{
    for (int axis = 0; axis < 3; ++axis) {
        review.cursor[axis]->point1->setCoords(place, 0);
        review.cursor[axis]->point2->setCoords(place, 1);
        review.cursor[axis]->setVisible(true);
        review.views.time.panel[axis]->replot(QCustomPlot::rpQueuedReplot);
    }
    const double x = sample_x_at(review, place);
    bool in_pause = false;
    if (in_time(review)) {
        const double column_s = review.views.time.panel[0]->xAxis->range().size() / std::max(review.views.time.columns, 1);
        in_pause = seconds_at(review.times, x) - place > std::max(column_s, 2 / review.times.rate_hz);
    }
    const PointerReading reading
        = in_pause ? PointerReading() : reading_at(review.lines, review.view, review.views.time.columns, x);
    review.pointer->setText(QString::fromStdString(reading_text(reading, review.times)));
}

// "samples 1 to 14,400,000 of 14,400,000", and what the x axis tells.
std::string status_text(const Review& review)
{
    std::string text = range_text(review.view, review.shown);
    const std::string other_frequency = review.views.log_frequency ? "linear" : "logarithmic";
    if (view_of(review) == spectrum_view)
        return text + "; spectrum view: their spectrum (F: spectrogram, L: " + other_frequency + " frequency)";
    if (view_of(review) == spectrogram_view)
        return text + "; spectrogram view (F: time view, L: " + other_frequency + " frequency)";
    if (!review.times.known)
        return text;
    switch (review.axis_time) {
    case AxisTime::from_start: return text + "; x: time from the run's start (T: time of day, N: sample numbers)";
    case AxisTime::clock: return text + "; x: time of day, UTC (T: from the run's start, N: sample numbers)";
    case AxisTime::samples: break;
    }
    return text + "; x: sample positions (T: time)";
}

void show_view_lines(Review& review, const ViewLines& lines)
{
    review.lines = lines;
    // No line across a pause.
    for (int axis = 0; axis < 3; ++axis)
        break_at_pauses(review.lines.keys[axis], review.lines.values[axis], review.pauses);
    std::vector<double> marks = review.lines.breaks;
    for (double pause : review.pauses)
        if (pause >= double(review.view.lower) && pause <= double(review.view.upper))
            marks.push_back(pause);
    std::sort(marks.begin(), marks.end());
    // On a time axis each point at its time; the lines kept by sample, for
    // the pointer.
    const double lower = drawn_at(review, double(review.view.lower));
    const double upper = drawn_at(review, double(review.view.upper));
    std::vector<double> keys[3];
    if (in_time(review)) {
        for (int axis = 0; axis < 3; ++axis)
            for (double x : review.lines.keys[axis])
                keys[axis].push_back(seconds_at(review.times, x));
        for (double& mark : marks)
            mark = seconds_at(review.times, mark);
    }
    show_lines(review.views.time, lower, upper, in_time(review) ? keys : review.lines.keys, review.lines.values,
               !lines.by_columns);
    show_gaps(review, marks, lower, upper);
    for (QCustomPlot* plot : review.views.time.panel) {
        if (!in_time(review)) {
            plot->xAxis->setLabel("Time");
            continue;
        }
        plot->xAxis->setLabel(review.axis_time == AxisTime::clock ? "time of day (UTC, h:mm:ss)" : "time (h:mm:ss)");
        set_x_ticks(plot, time_ticks(lower, upper, review.times.origin_us, plot->axisRect()->width(), x_label_char_px(plot),
                                     review.axis_time));
    }
}

// Draws the view from the summary at once and asks for its values.
void draw(Review& review)
{
    // The view moved under the pointer: its line shows again as it moves.
    for (QCPItemStraightLine* cursor : review.cursor)
        cursor->setVisible(false);
    review.pointer->clear();
    show_view_lines(review, view_lines(*review.run, review.shown, review.view, review.views.time.columns, nullptr));
    review.asked = ask_detail(*review.detail, review.view, review.shown, review.views.time.columns);
    review.range->setText(QString::fromStdString(status_text(review)));
    const SampleNumber whole = std::max<SampleNumber>(review.view.last_x - review.view.first_x, narrowest_view);
    const SampleNumber span = review.view.upper - review.view.lower;
    QSignalBlocker quiet(review.scroll);
    review.scroll->setRange(0, int((whole - span) / review.scroll_step));
    review.scroll->setPageStep(int(std::max<SampleNumber>(span / review.scroll_step, 1)));
    review.scroll->setSingleStep(int(std::max<SampleNumber>(span / 10 / review.scroll_step, 1)));
    review.scroll->setValue(int((review.view.lower - review.view.first_x) / review.scroll_step));
    if (view_of(review) == spectrogram_view)
        show_spectrogram_range(review.views.spectrogram, double(review.view.lower), double(review.view.upper));
    if (view_of(review) != time_view && review.taken)
        review.settle->start();
}

void move_to(Review& review, SampleNumber lower, SampleNumber upper)
{
    if (!review.loaded)
        return;
    show_range(review.view, lower, upper);
    review.whole = review.view.lower == review.view.first_x && review.view.upper >= review.view.last_x;
    draw(review);
}

void write_picture(Review& review);
void end_review(Review& review, int status);

// The rate a spectrum needs: the time file's, or --rate's.
bool spectrum_rate_known(Review& review)
{
    if (review.times.known && review.times.rate_hz > 0)
        return true;
    const std::string why = rate_needed_text("the spectrum needs the run's rate", review.reading->times.present);
    review.notes->setText(QString::fromStdString(why));
    if (!review.rate_said) {
        review.rate_said = true;
        say(*review.console, why);
    }
    return false;
}

// The segments of the samples in view.
SpectrumRequest view_request(const Review& review)
{
    SpectrumRequest request;
    request.folder = review.request.folder;
    request.from = std::max(review.view.lower + 1, review.shown.first);
    request.to = std::min(review.view.upper + 1, review.shown.last);
    request.segment = review.request.segment;
    request.rate_hz = review.times.rate_hz;
    request.breaks = pause_breaks(review.times);
    request.place = place_of(*review.run, review.shown, request.from);
    return request;
}

// How far a frequency view's thread has come, on the bar.
void show_job_progress(Review& review, const SpectrumRequest& request, long long samples)
{
    const long long span = std::max<long long>(1, request.to - request.from + 1);
    review.progress->setValue(int(std::min(1000LL, samples * 1000 / span)));
}

// The spectrum of the samples in view, asked of a thread of its own.
void ask_spectrum(Review& review)
{
    if (!review.taken || !(view_of(review) == spectrum_view) || !spectrum_rate_known(review))
        return;
    const SpectrumRequest request = view_request(review);
    if (review.job && review.job->request.from == request.from && review.job->request.to == request.to)
        return;
    if (review.job)
        review.job->stop = true;
    review.job = std::make_shared<SpectrumJob>();
    review.job->request = request;
    std::thread([job = review.job] {
        job->result = stretch_spectrum(job->request, &job->progress, &job->stop);
        job->done = true;
    }).detach();
    review.progress->setValue(0);
    review.progress->show();
}

void show_spectrum_figures(Review& review)
{
    const StretchSpectrum& spectrum = review.spectrum_shown;
    const double rate_hz = review.times.rate_hz;
    show_densities(review.views.spectrum, spectrum.density, rate_hz, review.views.log_frequency);
    if (spectrum.segments == 0) {
        review.notes->setText(QString::fromStdString(spectrum_too_short_text(spectrum, review.request.segment)));
        return;
    }
    review.notes->setText(QString::fromStdString(
        "samples " + grouped_digits(spectrum.first) + " to " + grouped_digits(spectrum.last) + ":\n"
        + spectrum_figures_text(spectrum.density, rate_hz, review.request.segment, spectrum.segments,
                                review.views.log_frequency)));
}

// The spectrum asked for last, drawn once it is worked out; a script's
// picture written then.
void take_spectrum(Review& review)
{
    if (!review.job)
        return;
    SpectrumJob& job = *review.job;
    show_job_progress(review, job.request, job.progress.load());
    if (!job.done)
        return;
    review.progress->hide();
    for (const std::string& line : job.result.said)
        say(*review.console, line);
    review.spectrum_shown = std::move(job.result);
    const bool ok = review.spectrum_shown.ok;
    review.job.reset();
    show_spectrum_figures(review);
    if (!review.picture_of_spectrum)
        return;
    review.picture_of_spectrum = false;
    if (!ok)
        return end_review(review, 1);
    if (review.spectrum_shown.segments == 0) {
        say(*review.console, spectrum_too_short_text(review.spectrum_shown, review.request.segment));
        return end_review(review, 2);
    }
    write_picture(review);
    end_review(review, review.status);
}

void show_spectrogram_notes(Review& review);

// The picture --png --spectrogram waits for, once the view's grid is drawn
// whole (ok: nothing went wrong), or what stops it said.
void spectrogram_done(Review& review, bool ok, long long samples)
{
    if (!review.picture_of_spectrogram)
        return;
    review.picture_of_spectrogram = false;
    if (!ok)
        return end_review(review, 1);
    if (segments_in(samples, review.request.segment) == 0) {
        say(*review.console, spectrum_too_short_text(samples, std::max(review.view.lower + 1, review.shown.first),
                                                     std::min(review.view.upper + 1, review.shown.last),
                                                     review.request.segment));
        return end_review(review, 2);
    }
    write_picture(review);
    end_review(review, review.status);
}

void show_spectrogram_grid(Review& review, SpectrogramGrid grid)
{
    review.grid_shown = std::move(grid);
    show_grid(review.views.spectrogram, review.grid_shown);
    show_spectrogram_range(review.views.spectrogram, double(review.view.lower), double(review.view.upper));
    show_spectrogram_notes(review);
}

const char* const not_kept_text
    = "not enough memory to keep the run's spectrogram: each view's is worked out from the logs";

// The whole run's spectrogram drawn from; its scale is the run's, so a
// colour means the same at every zoom.
void use_kept(Review& review, const KeptSpectrogram& kept)
{
    review.kept = &kept;
    set_spectrogram_scale(review.views.spectrogram, kept.largest / review.times.rate_hz);
}

// The whole run's spectrogram, for the view to be drawn from at once: the
// first read's, else read once on a thread of its own.
void keep_spectrogram(Review& review)
{
    if (review.kept || review.keeping || review.keeping_taken || !review.reading->spectrogram_done)
        return;
    if (review.reading->spectrogram.short_of_memory) {
        say(*review.console, not_kept_text);
        review.keeping_taken = true;
        return;
    }
    if (review.reading->spectrogram.made) {
        use_kept(review, review.reading->spectrogram.kept);
    } else {
        review.keeping = std::make_shared<KeepingJob>();
        start_run_spectrogram(review.keeping->spectrogram, review.request.segment, pause_breaks(review.times));
        std::thread([job = review.keeping, folder = review.request.folder] {
            read_run_spectrogram(job->spectrogram, folder, job->progress, job->stop, job->said);
            job->done = true;
        }).detach();
    }
}

// The spectrogram of the view: drawn at once from the whole run's where
// its groups are fine enough, else worked out from the samples on a thread
// of its own (the whole run's drawn meanwhile), from the run's own
// segments that fall in it, read from their place in the logs.
void ask_spectrogram(Review& review)
{
    if (!review.taken || view_of(review) != spectrogram_view || !spectrum_rate_known(review))
        return;
    keep_spectrogram(review);
    SpectrumRequest request = view_request(review);
    const int n = review.request.segment;
    const double lower = double(review.view.lower), upper = double(review.view.upper);
    const bool log_frequency = review.views.log_frequency;
    if (review.grid_job && review.grid_job->lower == lower && review.grid_job->upper == upper
        && review.grid_job->log_frequency == log_frequency)
        return;
    if (review.grid_job)
        review.grid_job->stop = true;
    review.grid_job.reset();
    const int columns = review.views.spectrogram.columns, rows = review.views.spectrogram.rows;
    if (review.kept) {
        SpectrogramGrid grid = make_spectrogram_grid(columns, rows, lower, upper, request.rate_hz, n, log_frequency);
        draw_kept(*review.kept, grid);
        const bool whole = kept_draws(review.kept->width, per_column(grid)) && grid.segments > 0;
        show_spectrogram_grid(review, std::move(grid));
        if (whole) {
            review.progress->hide();
            return spectrogram_done(review, true, request.to - request.from + 1);
        }
    }
    // A view the whole run's will draw waits for it.
    const long long width = kept_width_for(n, double(review.view.last_x - review.view.first_x));
    if (!review.kept && !review.keeping_taken && kept_draws(width, (upper - lower) / std::max(columns, 1))) {
        review.progress->show();
        return;
    }
    request = view_grid_request(request, *review.run, review.shown, lower, upper);
    auto job = std::make_shared<SpectrogramJob>();
    job->request = request;
    job->columns = columns;
    job->rows = rows;
    job->lower = lower;
    job->upper = upper;
    job->log_frequency = log_frequency;
    review.grid_job = job;
    std::thread([job] {
        job->result = stretch_spectrogram(job->request, job->columns, job->rows, job->lower, job->upper,
                                          job->log_frequency, &job->progress, &job->stop);
        job->done = true;
    }).detach();
    review.progress->setValue(0);
    review.progress->show();
}

// The whole run's spectrogram, taken once it is made.
void take_kept(Review& review)
{
    if (review.kept || review.keeping_taken)
        return;
    if (!review.keeping) {
        // The first read's, once its last segments are kept.
        if (review.taken && review.reading->spectrogram_done && view_of(review) == spectrogram_view)
            ask_spectrogram(review);
        return;
    }
    if (!review.grid_job)
        review.progress->setValue(
            int(std::min(1000LL, review.keeping->progress.load() * 1000 / std::max<SampleNumber>(1, review.shown.count))));
    if (!review.keeping->done)
        return;
    review.keeping_taken = true;
    review.progress->hide();
    for (const std::string& line : review.keeping->said)
        say(*review.console, line);
    if (review.keeping->spectrogram.short_of_memory)
        say(*review.console, not_kept_text);
    if (review.keeping->spectrogram.made) {
        use_kept(review, review.keeping->spectrogram.kept);
        // Drawn again from it, unless what is asked is finer.
        if (review.grid_job) {
            const SpectrogramJob& job = *review.grid_job;
            if (!kept_draws(review.kept->width, (job.upper - job.lower) / job.columns))
                return;
            review.grid_job->stop = true;
            review.grid_job.reset();
        }
    }
    ask_spectrogram(review);
}

void show_spectrogram_notes(Review& review)
{
    const SpectrogramGrid& grid = review.grid_shown;
    char scale[160];
    std::snprintf(scale, sizeof scale, "colour: dB re 1 g\u00b2/Hz, %.0f (the ADXL357's own noise) to %.0f\n",
                  review.views.spectrogram.low_db, review.views.spectrogram.high_db);
    review.notes->setText(QString::fromStdString(
        grouped_digits(grid.segments) + " segments of " + grouped_digits(grid.segment) + " in view, bins "
        + frequency_text(grid.rate_hz / grid.segment, grid.rate_hz / grid.segment) + " apart\n" + scale
        + "each pixel the largest of the segments and bins in it"));
}

// The spectrogram asked for last, drawn once it is worked out.
void take_spectrogram(Review& review)
{
    if (!review.grid_job)
        return;
    SpectrogramJob& job = *review.grid_job;
    show_job_progress(review, job.request, job.progress.load());
    if (!job.done)
        return;
    review.progress->hide();
    for (const std::string& line : job.result.read.said)
        say(*review.console, line);
    const bool ok = job.result.read.ok;
    const long long samples = job.result.read.samples;
    if (ok)
        show_spectrogram_grid(review, std::move(job.result.grid));
    review.grid_job.reset();
    spectrogram_done(review, ok, samples);
}

void switch_view(Review& review, int view)
{
    if (view == view_of(review))
        return;
    show_view(review.views, view);
    for (QCPItemStraightLine* cursor : review.cursor)
        cursor->setVisible(false);
    review.pointer->clear();
    review.notes->setText(view == time_view ? QString::fromStdString(review.time_notes) : QString());
    review.range->setText(QString::fromStdString(status_text(review)));
    if (view == spectrum_view) {
        if (review.spectrum_shown.segments > 0)
            show_spectrum_figures(review);
        ask_spectrum(review);
    }
    if (view == spectrogram_view) {
        show_spectrogram_range(review.views.spectrogram, double(review.view.lower), double(review.view.upper));
        if (review.grid_shown.segments > 0)
            show_spectrogram_notes(review);
        ask_spectrogram(review);
    }
}


// Dragging over a panel moves the stretch in view in time.
void connect_drag(Review& review, QCustomPlot* plot)
{
    QObject::connect(plot, &QCustomPlot::mousePress, plot, [&review](QMouseEvent* event) {
        review.dragging = event->button() == Qt::LeftButton;
        review.drag_pixel = event->position().x();
        review.drag_view = review.view;
    });
    QObject::connect(plot, &QCustomPlot::mouseMove, plot, [&review, plot](QMouseEvent* event) {
        if (!review.loaded || !review.dragging)
            return;
        const double per_pixel = double(review.drag_view.upper - review.drag_view.lower) / plot->axisRect()->width();
        const auto dx = SampleNumber(std::llround((review.drag_pixel - event->position().x()) * per_pixel));
        move_to(review, moved_by(review.drag_view.lower, dx), moved_by(review.drag_view.upper, dx));
    });
    QObject::connect(plot, &QCustomPlot::mouseRelease, plot, [&review](QMouseEvent*) { review.dragging = false; });
}

// Over the spectrum view the wheel zooms the stretch about its middle: its
// panels are across frequency. Over the spectrogram, about the pointer: its
// panels are across the samples, as the time view's.
// A step of the wheel zooms by 0.8 about the sample position x.
void zoom_about(Review& review, const QWheelEvent* event, double x)
{
    zoom_at(review.view, std::pow(0.8, event->angleDelta().y() / 120.0), x);
    move_to(review, review.view.lower, review.view.upper);
}

void connect_spectrum_panel(Review& review, QCustomPlot* plot)
{
    QObject::connect(plot, &QCustomPlot::mouseWheel, plot, [&review](QWheelEvent* event) {
        if (review.loaded)
            zoom_about(review, event, (double(review.view.lower) + double(review.view.upper)) / 2);
    });
    connect_drag(review, plot);
}

void connect_spectrogram_panel(Review& review, QCustomPlot* plot)
{
    QObject::connect(plot, &QCustomPlot::mouseWheel, plot, [&review, plot](QWheelEvent* event) {
        if (review.loaded)
            zoom_about(review, event, plot->xAxis->pixelToCoord(event->position().x()));
    });
    connect_drag(review, plot);
}

void connect_panel(Review& review, QCustomPlot* plot)
{
    QObject::connect(plot, &QCustomPlot::mouseWheel, plot, [&review, plot](QWheelEvent* event) {
        if (!review.loaded)
            return;
        const double place = plot->xAxis->pixelToCoord(event->position().x());
        zoom_about(review, event, sample_x_at(review, place));
        show_pointer(review, place);
    });
    connect_drag(review, plot);
    // Not dragging, the pointer reads the picture.
    plot->setMouseTracking(true);
    QObject::connect(plot, &QCustomPlot::mouseMove, plot, [&review, plot](QMouseEvent* event) {
        if (review.loaded && !review.dragging)
            show_pointer(review, plot->xAxis->pixelToCoord(event->position().x()));
    });
}

void add_keys(Review& review)
{
    auto key = [&review](int code, auto move) {
        auto* shortcut = new QShortcut(QKeySequence(code), review.window);
        QObject::connect(shortcut, &QShortcut::activated, review.window, [&review, move] {
            if (review.loaded)
                move();
        });
    };
    auto by = [&review](double screens) {
        const SampleNumber span = review.view.upper - review.view.lower;
        const auto dx = SampleNumber(std::llround(double(span) * screens));
        move_to(review, moved_by(review.view.lower, dx), moved_by(review.view.upper, dx));
    };
    key(Qt::Key_Home, [&review] { move_to(review, review.view.first_x, review.view.last_x); });
    // The x axis in time from the run's start or of the day, or in samples.
    auto tell = [&review](AxisTime way) {
        if (!review.taken || !review.times.known)
            return;
        review.axis_time = way;
        draw(review);
    };
    key(Qt::Key_T, [&review, tell] { tell(review.axis_time == AxisTime::from_start ? AxisTime::clock : AxisTime::from_start); });
    key(Qt::Key_N, [tell] { tell(AxisTime::samples); });
    key(Qt::Key_F, [&review] {
        switch_view(review, next_view(review.views));
    });
    key(Qt::Key_L, [&review] {
        review.views.log_frequency = !review.views.log_frequency;
        review.range->setText(QString::fromStdString(status_text(review)));
        if ((view_of(review) == spectrum_view) && review.spectrum_shown.segments > 0)
            show_spectrum_figures(review);
        ask_spectrogram(review);
    });
    key(Qt::Key_Left, [by] { by(-0.1); });
    key(Qt::Key_Right, [by] { by(0.1); });
    key(Qt::Key_PageUp, [by] { by(-1); });
    key(Qt::Key_PageDown, [by] { by(1); });
}

void build_window(Review& review)
{
    const QString folder = QString::fromLocal8Bit(review.request.folder.c_str());
    review.window->setWindowTitle("Real time plot from ADXL357 - "
                                  + QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder));
    make_views(review.views, review.window, review.request.range_g);
    for (int axis = 0; axis < 3; ++axis)
        review.gap_marks[axis] = add_gap_marks(review.views.time.panel[axis]);
    review.scroll = new QScrollBar(Qt::Horizontal, review.window);
    review.scroll->setGeometry(10, 470, 830, 18);
    review.scroll->setEnabled(false);
    review.range = new QLabel(review.window);
    review.range->setGeometry(10, 495, 830, 22);
    QPalette white = review.range->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    review.range->setPalette(white);
    review.range->setText("reading the logs");
    review.time_notes = review_notes;
    review.notes->setText(review_notes);
    for (QCustomPlot* plot : review.views.spectrum.panel)
        connect_spectrum_panel(review, plot);
    review.settle = new QTimer(review.window);
    review.settle->setSingleShot(true);
    review.settle->setInterval(250);
    QObject::connect(review.settle, &QTimer::timeout, review.window, [&review] {
        ask_spectrum(review);
        ask_spectrogram(review);
    });
    for (QCustomPlot* plot : review.views.spectrogram.panel)
        connect_spectrogram_panel(review, plot);
    review.pointer = new QLabel(review.window);
    review.pointer->setGeometry(10, 555, 830, 22);
    review.pointer->setPalette(white);
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = review.views.time.panel[axis];
        review.cursor[axis] = new QCPItemStraightLine(plot);
        review.cursor[axis]->setPen(QPen(QColor(90, 90, 90), 1));
        // Over the line, so it shows where the line is dense.
        review.cursor[axis]->setLayer(plot->layer("overlay"));
        review.cursor[axis]->setVisible(false);
    }
    review.progress = new QProgressBar(review.window);
    review.progress->setGeometry(10, 525, 830, 22);
    review.progress->setRange(0, 1000);
    for (QCustomPlot* plot : review.views.time.panel)
        connect_panel(review, plot);
    add_keys(review);
    QObject::connect(review.scroll, &QScrollBar::valueChanged, review.window, [&review](int value) {
        const SampleNumber lower = review.view.first_x + SampleNumber(value) * review.scroll_step;
        move_to(review, lower, moved_by(lower, review.view.upper - review.view.lower));
    });
}

void write_picture(Review& review)
{
    QApplication::processEvents();
    for (QCustomPlot* plot : review.views.time.panel)
        plot->replot(QCustomPlot::rpImmediateRefresh);
    const QImage picture = review.window->grab().toImage();
    QImageWriter writer(QString::fromLocal8Bit(review.request.png.c_str()), "png");
    if (!writer.write(picture)) {
        say(*review.console, "cannot write " + review.request.png + ": " + writer.errorString().toStdString());
        review.status = 1;
    }
}

void end_review(Review& review, int status)
{
    review.status = status;
    QApplication::exit(status);
}

// The part read so far, drawn as it comes.
void grow(Review& review)
{
    review.shown = run_shown(*review.run);
    if (review.shown.count == 0)
        return;
    if (!review.loaded) {
        review.loaded = true;
        review.scroll->setEnabled(true);
        review.view = whole_run(review.shown);
    }
    grow_run(review.view, review.shown);
    if (review.whole)
        show_range(review.view, review.view.first_x, review.view.last_x);
    review.scroll_step = std::max<SampleNumber>(1, (review.view.last_x - review.view.first_x) / 1'000'000'000 + 1);
    draw(review);
}

// The run read to its end: what is wrong said, then shown, at the range
// asked for.
void take_run(Review& review)
{
    review.taken = true;
    review.shown = run_shown(*review.run);
    const RecordedRun& run = *review.run;
    for (const std::string& line : run.said)
        say(*review.console, line);
    for (const std::string& line : review.reading->times.said)
        say(*review.console, line);
    review.progress->hide();
    if (!run.unreadable && review.shown.count == 0) {
        const std::string folder = review.request.folder.empty() ? "the working folder" : review.request.folder;
        say(*review.console, run.said.empty() ? "the run in " + folder + " is empty: its logs hold no samples"
                                              : std::string("nothing to show: no sample is in all three logs"));
    }
    // Nothing to show is no success: a script is told by the status.
    if (run.unreadable || review.shown.count == 0)
        return end_review(review, 1);
    const SampleNumber first = review.shown.first;
    const SampleNumber last = review.shown.last;
    const std::vector<TimeEvent>& events = review.reading->times.events;
    const TimeSummary summary = summarise_times(events);
    review.times = sample_times(events, summary.rate_hz, review.request.rate_hz, first);
    review.pauses = pause_places(summary);
    if (review.times.known)
        review.axis_time = AxisTime::from_start;
    const bool asked = review.request.from >= 0 || review.request.to >= 0;
    const SampleNumber from = review.request.from >= 0 ? review.request.from : first;
    const SampleNumber to = review.request.to >= 0 ? review.request.to : last;
    const bool outside = from < first || from > last || to < first || to > last;
    if (asked && (outside || from >= to)) {
        say(*review.console, outside_the_run_text(review.shown, review.request.from, review.request.to, !outside));
        return end_review(review, 2);
    }
    const bool was_loaded = review.loaded;
    const ReviewView before = review.view;
    review.loaded = true;
    review.scroll->setEnabled(true);
    review.view = whole_run(review.shown);
    review.scroll_step = std::max<SampleNumber>(1, (review.view.last_x - review.view.first_x) / 1'000'000'000 + 1);
    if (asked) {
        show_range(review.view, from - 1, to - 1);
        if (review.view.upper - review.view.lower > to - from)
            say(*review.console, stretch_given_text(review.request.from, review.request.to) + ": a view is at least " + std::to_string(narrowest_view + 1)
                                     + " samples wide: shown from sample " + std::to_string(review.view.lower + 1)
                                     + " to " + std::to_string(review.view.upper + 1));
    } else if (was_loaded && !review.whole)
        show_range(review.view, before.lower, before.upper);
    draw(review);
    if (review.request.view == spectrum_view) {
        switch_view(review, spectrum_view);
        if (!review.request.png.empty()) {
            if (!review.job)  // no rate: said
                return end_review(review, 2);
            review.picture_of_spectrum = true;
        }
        return;
    }
    if (review.request.view == spectrogram_view) {
        // Written once the view's grid is drawn: at once from the whole
        // run's, or when it is worked out.
        review.picture_of_spectrogram = !review.request.png.empty();
        switch_view(review, spectrogram_view);
        if (review.picture_of_spectrogram && !review.grid_job && !review.keeping)  // no rate: said
            return end_review(review, 2);
        return;
    }
    if (!review.request.png.empty())
        review.picture_id = review.asked;
}

// The values of the view asked for last: drawn, and the picture written if
// it waits for them.
void take_detail_lines(Review& review)
{
    ViewLines lines;
    long long id = 0;
    if (!take_detail(*review.detail, lines, id) || id != review.asked)
        return;
    if (!lines.complete && !review.changed_said) {
        review.changed_said = true;
        say(*review.console, "the logs changed since they were read: some stretches are not drawn (review the run again)");
    }
    if (lines.complete)
        show_view_lines(review, lines);
    if (id == review.picture_id) {
        write_picture(review);
        end_review(review, review.status);
    }
}

}

int review_run(const ReviewRequest& request, Console& console, QWidget* window, QLabel* notes)
{
    Review review;
    review.request = request;
    review.console = &console;
    review.window = window;
    review.notes = notes;
    build_window(review);
    // A picture for a script is made without a window on screen.
    if (!request.png.empty())
        review.window->setAttribute(Qt::WA_DontShowOnScreen);
    review.window->show();

    review.reading = std::make_shared<RunReading>();
    review.run = std::shared_ptr<RecordedRun>(review.reading, &review.reading->run);
    review.detail = std::make_shared<DetailReading>();
    review.detail->run = review.run;
    start_detail_reading(review.detail);
    // The reading owns its share: a window closed while it waits on the
    // disk ends the program without waiting for it.
    // A script's picture of another view never shows the spectrogram.
    const bool keep = request.png.empty() || request.view == spectrogram_view;
    std::thread([reading = review.reading, folder = request.folder, use_cache = request.use_cache,
                 segment = request.segment, keep] {
        // Even a log's size can wait on a share that stopped answering.
        reading->whole = std::max(1LL, run_size(folder));
        // First: its pauses break the segments of the spectrogram made as
        // the logs are read.
        reading->times = read_run_times(folder);
        start_run_spectrogram(reading->spectrogram, segment, pause_breaks(sample_times(reading->times.events, 0, 0, 0)));
        const bool read = open_run(reading->run, folder, use_cache, reading->progress, reading->stop,
                                   keep ? run_spectrogram_sink(reading->spectrogram) : ShownSink());
        // The time view is drawn while the last segments are kept.
        reading->done = true;
        end_run_spectrogram(reading->spectrogram, keep && read && !reading->stop && !reading->run.unreadable);
        reading->spectrogram_done = true;
    }).detach();
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, review.window, [&] {
        flush_console(console);
        if (!review.taken) {
            review.progress->setValue(int(std::min(1000LL, review.reading->progress.load() * 1000 / review.reading->whole.load())));
            if (review.reading->done) {
                take_run(review);
            } else if (request.png.empty() && clock.elapsed() - review.grown_ms >= 250) {
                review.grown_ms = double(clock.elapsed());
                grow(review);
            }
        }
        take_detail_lines(review);
        take_spectrum(review);
        take_spectrogram(review);
        take_kept(review);
    });
    watch.start(15);
    const int status = QApplication::exec();
    // A window closed while the logs are read ends the reading.
    review.reading->stop = true;
    if (review.job)
        review.job->stop = true;
    if (review.grid_job)
        review.grid_job->stop = true;
    if (review.keeping)
        review.keeping->stop = true;
    stop_detail_reading(*review.detail);
    return review.status ? review.status : status;
}
