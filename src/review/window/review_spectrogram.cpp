#include "review/window/review_state.h"

#include "analysis/spectrum_figures.h"
#include "console/console.h"
#include "display/axis_ticks.h"
#include "review/run_places.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cstdio>

namespace {

// The view's samples across, labelled in time as the time view's are where
// the run's times are known: the grid stays in sample positions, its ticks
// placed at the samples of their times.
void show_range_across(Review& review)
{
    SpectrogramPanels& spectrogram = review.views.spectrogram;
    show_spectrogram_range(spectrogram, double(review.view.lower), double(review.view.upper));
    if (!in_time(review)) {
        label_spectrogram_across(spectrogram, "sample");
        return;
    }
    label_spectrogram_across(spectrogram,
                             review.time.axis_time == AxisTime::clock ? "time of day (UTC, h:mm:ss)" : "time (h:mm:ss)");
    for (QCustomPlot* plot : spectrogram.panel) {
        std::vector<AxisTick> ticks =
            time_ticks(seconds_at(review.times, double(review.view.lower)), seconds_at(review.times, double(review.view.upper)),
                       review.times.origin_us, plot->axisRect()->width(), x_label_char_px(plot), review.time.axis_time);
        for (AxisTick& tick : ticks)
            tick.at = x_at_seconds(review.times, tick.at, review.view.lower, review.view.upper);
        set_x_ticks(plot, ticks);
    }
}

const char* const not_kept_text
    = "not enough memory to keep the run's spectrogram: each view's is worked out from the logs";

void show_spectrogram_notes(Review& review);

// The picture --png --spectrogram waits for, once the view's grid is drawn
// whole (ok: nothing went wrong), or what stops it said.
void spectrogram_done(Review& review, bool ok, long long samples)
{
    if (!review.spectrogram.picture)
        return;
    review.spectrogram.picture = false;
    const bool too_short = ok && segments_in(samples, review.request.segment) == 0;
    end_with_picture(review, ok,
                     too_short ? spectrum_too_short_text(samples, std::max(review.view.lower + 1, review.shown.first),
                                                         std::min(review.view.upper + 1, review.shown.last),
                                                         review.request.segment)
                               : std::string());
}

void show_spectrogram_grid(Review& review, SpectrogramGrid grid)
{
    review.spectrogram.shown = std::move(grid);
    show_grid(review.views.spectrogram, review.spectrogram.shown);
    show_range_across(review);
    show_spectrogram_notes(review);
}

// The whole run's spectrogram drawn from; its scale is the run's, so a
// colour means the same at every zoom.
void use_kept(Review& review, const KeptSpectrogram& kept)
{
    review.spectrogram.kept = &kept;
    set_spectrogram_scale(review.views.spectrogram, kept.largest / review.times.rate_hz);
}

// The whole run's spectrogram, for the view to be drawn from at once: the
// first read's, else read once on a thread of its own.
void keep_spectrogram(Review& review)
{
    if (review.spectrogram.kept || review.spectrogram.keeping || review.spectrogram.keeping_taken || !review.reading->spectrogram_done)
        return;
    if (review.reading->spectrogram.short_of_memory) {
        say(*review.console, not_kept_text);
        review.spectrogram.keeping_taken = true;
        return;
    }
    if (review.reading->spectrogram.made) {
        use_kept(review, review.reading->spectrogram.kept);
    } else {
        review.spectrogram.keeping = std::make_shared<KeepingJob>();
        start_run_spectrogram(review.spectrogram.keeping->spectrogram, review.request.segment, pause_breaks(review.times));
        review.spectrogram.keeping->job.whole = std::max<SampleNumber>(1, review.shown.count);
        start_job(review.spectrogram.keeping, [folder = review.request.folder](KeepingJob& work) {
            read_run_spectrogram(work.spectrogram, folder, work.job.progress, work.job.stop, work.said);
        });
    }
}

// The grid of the view worked out from the samples on a thread of its own.
void work_out_grid(Review& review, const SpectrumRequest& request, double lower, double upper)
{
    auto job = std::make_shared<SpectrogramJob>();
    job->request = request;
    job->columns = review.views.spectrogram.columns;
    job->rows = review.views.spectrogram.rows;
    job->lower = lower;
    job->upper = upper;
    job->log_frequency = review.views.log_frequency;
    job->job.whole = std::max<long long>(1, request.to - request.from + 1);
    review.spectrogram.job = job;
    start_job(job, [](SpectrogramJob& work) {
        work.result = stretch_spectrogram(work.request, work.columns, work.rows, work.lower, work.upper,
                                          work.log_frequency, &work.job.progress, &work.job.stop);
    });
    review.progress->setValue(0);
    review.progress->show();
}

// The whole run's spectrogram, taken once it is made.
void take_kept(Review& review)
{
    if (review.spectrogram.kept || review.spectrogram.keeping_taken)
        return;
    if (!review.spectrogram.keeping) {
        // The first read's, once its last segments are kept.
        if (review.taken && review.reading->spectrogram_done && review.views.shown == spectrogram_view)
            ask_spectrogram(review);
        return;
    }
    if (!review.spectrogram.job)
        show_job_progress(review, review.spectrogram.keeping->job);
    if (!review.spectrogram.keeping->job.done)
        return;
    review.spectrogram.keeping_taken = true;
    review.progress->hide();
    for (const std::string& line : review.spectrogram.keeping->said)
        say(*review.console, line);
    if (review.spectrogram.keeping->spectrogram.short_of_memory)
        say(*review.console, not_kept_text);
    if (review.spectrogram.keeping->spectrogram.made) {
        use_kept(review, review.spectrogram.keeping->spectrogram.kept);
        // Drawn again from it, unless what is asked is finer.
        if (review.spectrogram.job) {
            const SpectrogramJob& job = *review.spectrogram.job;
            if (!kept_draws(review.spectrogram.kept->width, (job.upper - job.lower) / job.columns))
                return;
            stop_job(review.spectrogram.job);
            review.spectrogram.job.reset();
        }
    }
    ask_spectrogram(review);
}

void show_spectrogram_notes(Review& review)
{
    const SpectrogramGrid& grid = review.spectrogram.shown;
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
    if (!review.spectrogram.job)
        return;
    SpectrogramJob& job = *review.spectrogram.job;
    show_job_progress(review, job.job);
    if (!job.job.done)
        return;
    review.progress->hide();
    for (const std::string& line : job.result.read.said)
        say(*review.console, line);
    const bool ok = job.result.read.ok;
    const long long samples = job.result.read.samples;
    if (ok)
        show_spectrogram_grid(review, std::move(job.result.grid));
    review.spectrogram.job.reset();
    spectrogram_done(review, ok, samples);
}

}

// The spectrogram of the view: drawn at once from the whole run's where
// its groups are fine enough, else worked out from the samples on a thread
// of its own (the whole run's drawn meanwhile), from the run's own
// segments that fall in it, read from their place in the logs.
void ask_spectrogram(Review& review)
{
    if (!review.taken || review.views.shown != spectrogram_view || !spectrum_rate_known(review))
        return;
    keep_spectrogram(review);
    SpectrumRequest request = view_request(review);
    const int n = review.request.segment;
    const double lower = double(review.view.lower), upper = double(review.view.upper);
    const bool log_frequency = review.views.log_frequency;
    const int columns = review.views.spectrogram.columns, rows = review.views.spectrogram.rows;
    const SpectrogramJob* asked = review.spectrogram.job.get();
    if (asked && asked->lower == lower && asked->upper == upper && asked->log_frequency == log_frequency
        && asked->columns == columns && asked->rows == rows)
        return;
    stop_job(review.spectrogram.job);
    review.spectrogram.job.reset();
    if (review.spectrogram.kept) {
        SpectrogramGrid grid = make_spectrogram_grid(columns, rows, lower, upper, request.rate_hz, n, log_frequency);
        draw_kept(*review.spectrogram.kept, grid);
        const bool whole = kept_draws(review.spectrogram.kept->width, per_column(grid)) && grid.segments > 0;
        show_spectrogram_grid(review, std::move(grid));
        if (whole) {
            review.progress->hide();
            return spectrogram_done(review, true, request.to - request.from + 1);
        }
    }
    // A view the whole run's will draw waits for it.
    const long long width = kept_width_for(n, double(review.view.last_x - review.view.first_x));
    if (!review.spectrogram.kept && !review.spectrogram.keeping_taken && kept_draws(width, (upper - lower) / std::max(columns, 1))) {
        review.progress->show();
        return;
    }
    work_out_grid(review, view_grid_request(request, *review.run, review.shown, lower, upper), lower, upper);
}

void spectrogram_view_shown(Review& review)
{
    show_range_across(review);
    if (review.spectrogram.shown.segments > 0)
        show_spectrogram_notes(review);
    ask_spectrogram(review);
}

// The grid drawn stays where its samples are while the axes move; the
// view's own is asked for once the view settles.
void spectrogram_view_moved(Review& review)
{
    show_range_across(review);
    settle_then_ask(review);
}

void take_spectrogram_work(Review& review)
{
    take_spectrogram(review);
    take_kept(review);
}
