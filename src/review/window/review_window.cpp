#include "review/window/review_window.h"

#include "console/console.h"
#include "display/panels/main_window.h"
#include "display/panels/plot_panels.h"
#include "review/window/review_state.h"
#include "review/review_texts.h"
#include "review/run_info.h"
#include "review/run_opening.h"
#include "review/run_places.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

const char* const review_notes = "The mouse wheel over a panel zooms, dragging moves,\n"
                                 "the arrow keys move by a tenth, Page Up and Page Down\n"
                                 "by a screen, Home shows the whole run.\n"
                                 "F shows each axis's spectrum.";

// Every widget at its place for the window's size; what is shown drawn
// again at it.
void lay_out(Review& review)
{
    const WindowLayout layout = layout_window(window_size(review.window), {}, {});
    place_views(review.views, layout.panel);
    place_widget(review.notes, layout.status);
    place_widget(review.scroll, layout.scroll);
    place_widget(review.range, layout.range_line);
    place_widget(review.progress, layout.progress);
    place_widget(review.pointer, layout.pointer_line);
    if (!review.loaded)
        return;
    draw(review);
    review_view_rows[review.views.shown].shown(review);
}

void add_time_marks(Review& review)
{
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = review.views.time.panel[axis];
        review.time.gap_marks[axis] = add_gap_marks(plot);
        review.time.cursor[axis] = new QCPItemStraightLine(plot);
        review.time.cursor[axis]->setPen(QPen(QColor(90, 90, 90), 1));
        // Over the line, so it shows where the line is dense.
        review.time.cursor[axis]->setLayer(plot->layer("overlay"));
        review.time.cursor[axis]->setVisible(false);
    }
}

void build_window(Review& review)
{
    const QString folder = QString::fromLocal8Bit(review.request.folder.c_str());
    review.window->setWindowTitle("Real time plot from ADXL357 - "
                                  + QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder));
    const WindowLayout layout = layout_window(default_window_size, {}, {});
    make_views(review.views, review.window, review.request.range_g);
    // Review says each axis's quantity and unit; live keeps its own labels.
    for (QCustomPlot* plot : review.views.time.panel)
        plot->yAxis->setLabel("Acceleration (g)");
    add_time_marks(review);
    review.scroll = new QScrollBar(Qt::Horizontal, review.window);
    place_widget(review.scroll, layout.scroll);
    review.scroll->setEnabled(false);
    review.range = add_text_line(review.window, layout.range_line);
    review.range->setText("reading the logs");
    review.time.notes = review_notes;
    review.notes->setText(review_notes);
    review.settle = new QTimer(review.window);
    review.settle->setSingleShot(true);
    review.settle->setInterval(250);
    QObject::connect(review.settle, &QTimer::timeout, review.window, [&review] { ask_shown_view(review); });
    review.pointer = add_text_line(review.window, layout.pointer_line);
    review.progress = new QProgressBar(review.window);
    place_widget(review.progress, layout.progress);
    review.progress->setRange(0, 1000);
    for (int axis = 0; axis < 3; ++axis) {
        connect_time_panel(review, review.views.time.panel[axis]);
        connect_spectrum_panel(review, review.views.spectrum.panel[axis], axis);
        connect_spectrogram_panel(review, review.views.spectrogram.panel[axis], axis);
    }
    add_keys(review);
    QObject::connect(review.scroll, &QScrollBar::valueChanged, review.window, [&review](int value) {
        const SampleNumber lower = review.view.first_x + SampleNumber(value) * review.scroll_step;
        move_to(review, lower, moved_by(lower, review.view.upper - review.view.lower));
    });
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
    if (review.shows_whole_run)
        show_range(review.view, review.view.first_x, review.view.last_x);
    review.scroll_step = std::max<SampleNumber>(1, (review.view.last_x - review.view.first_x) / 1'000'000'000 + 1);
    draw(review);
}

// What is wrong with the run said; false if it has nothing to show, which
// is no success: a script is told by the status.
bool run_has_samples(Review& review)
{
    const RecordedRun& run = *review.run;
    for (const std::string& line : run.said)
        say(*review.console, line);
    for (const std::string& line : review.reading->times.said)
        say(*review.console, line);
    if (!run.unreadable && review.shown.count == 0) {
        const std::string folder = review.request.folder.empty() ? "the working folder" : review.request.folder;
        say(*review.console, run.said.empty() ? "the run in " + folder + " is empty: its logs hold no samples"
                                              : std::string("nothing to show: no sample is in all three logs"));
    }
    return !run.unreadable && review.shown.count > 0;
}

// The whole run in view, or the stretch asked for (at least a view wide),
// or the stretch a person moved to while it was read; false if the stretch
// asked for is not in the run.
bool show_stretch_asked(Review& review)
{
    const ReviewRequest& request = review.request;
    const SampleNumber first = review.shown.first, last = review.shown.last;
    const bool asked = request.from >= 0 || request.to >= 0;
    const SampleNumber from = request.from >= 0 ? request.from : first;
    const SampleNumber to = request.to >= 0 ? request.to : last;
    const bool outside = from < first || from > last || to < first || to > last;
    if (asked && (outside || from >= to)) {
        say(*review.console, outside_the_run_text(review.shown, request.from, request.to, !outside));
        return false;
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
            say(*review.console, stretch_given_text(request.from, request.to) + ": a view is at least "
                                     + std::to_string(narrowest_view + 1) + " samples wide: shown from sample "
                                     + std::to_string(review.view.lower + 1) + " to "
                                     + std::to_string(review.view.upper + 1));
    } else if (was_loaded && !review.shows_whole_run) {
        show_range(review.view, before.lower, before.upper);
    }
    return true;
}

// The view asked for shown; a script's picture waits for what it draws.
void open_in_view_asked(Review& review)
{
    const ReviewViewRow& row = review_view_rows[review.request.view];
    const bool picture = !review.request.png.empty();
    if (picture)
        row.want_picture(review);
    switch_view(review, review.request.view);
    if (picture && row.picture_stuck(review))
        end_review(review, 2);
}

// The run read to its end: what is wrong said, then shown, at the range
// asked for.
void take_run(Review& review)
{
    review.taken = true;
    review.shown = run_shown(*review.run);
    review.progress->hide();
    if (!run_has_samples(review))
        return end_review(review, 1);
    const std::vector<RunEvent>& events = review.reading->times.events;
    const TimeSummary summary = summarise_times(events);
    review.times = sample_times(events, summary.rate_hz, review.request.rate_hz, review.shown.first);
    review.time.pauses = pause_places(summary);
    if (review.times.known)
        review.time.axis_time = AxisTime::from_start;
    if (!show_stretch_asked(review))
        return end_review(review, 2);
    draw(review);
    open_in_view_asked(review);
}

// The run's first read, on a thread of its own that owns its share: a
// window closed while it waits on the disk ends the program without
// waiting for it.
void start_reading(Review& review)
{
    review.reading = std::make_shared<RunReading>();
    review.run = std::shared_ptr<RecordedRun>(review.reading, &review.reading->run);
    review.detail = std::make_shared<DetailReading>();
    review.detail->run = review.run;
    start_detail_reading(review.detail);
    const ReviewRequest& request = review.request;
    // A script's picture of another view never shows the spectrogram.
    const bool keep = request.png.empty() || request.view == spectrogram_view;
    start_job(review.reading, [folder = request.folder, use_cache = request.use_cache, segment = request.segment,
                               keep](RunReading& reading) {
        // Even a log's size can wait on a share that stopped answering.
        reading.job.whole = std::max(1LL, run_size(folder));
        // First: its pauses break the segments of the spectrogram made as
        // the logs are read.
        reading.times = read_run_times(folder);
        start_run_spectrogram(reading.spectrogram, segment, pause_breaks(sample_times(reading.times.events, 0, 0, 0)));
        const bool read = open_run(reading.run, folder, use_cache, reading.job.progress, reading.job.stop,
                                   keep ? run_spectrogram_sink(reading.spectrogram) : ShownSink());
        // The time view is drawn while the last segments are kept.
        reading.job.done = true;
        end_run_spectrogram(reading.spectrogram, keep && read && !reading.job.stop && !reading.run.unreadable);
        reading.spectrogram_done = true;
    });
}

// What the loop does every few milliseconds: the console written, the run
// grown or taken as it is read, each view's work taken when done.
void watch(Review& review, const QElapsedTimer& clock)
{
    flush_console(*review.console);
    if (!review.taken) {
        show_job_progress(review, review.reading->job);
        if (review.reading->job.done) {
            take_run(review);
        } else if (review.request.png.empty() && clock.elapsed() - review.grown_ms >= 250) {
            review.grown_ms = double(clock.elapsed());
            grow(review);
        }
    }
    take_views_work(review);
}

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

void end_with_picture(Review& review, bool ok, const std::string& too_short)
{
    if (!ok)
        return end_review(review, 1);
    if (!too_short.empty()) {
        say(*review.console, too_short);
        return end_review(review, 2);
    }
    write_picture(review);
    end_review(review, review.status);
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
    lay_out(review);
    on_resize(review.window, [&review] { lay_out(review); });
    start_reading(review);
    QElapsedTimer clock;
    clock.start();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, review.window, [&review, &clock] { watch(review, clock); });
    ticks.start(15);
    const int status = QApplication::exec();
    // A window closed while the logs are read ends the reading.
    stop_job(review.reading);
    stop_job(review.spectrum.job);
    stop_job(review.spectrogram.job);
    stop_job(review.spectrogram.keeping);
    stop_detail_reading(*review.detail);
    return review.status ? review.status : status;
}
