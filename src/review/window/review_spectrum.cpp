/*
 * Works out the spectrum of the samples in view and draws it, in two halves that meet in
 * review.spectrum.job. ask_spectrum builds a request from the view and starts a job on a thread of
 * its own; take_spectrum, called from the event loop, returns at once until that job is done, then
 * moves its result into review.spectrum.shown, from which show_spectrum_figures fills the panels
 * and the notes. A newer view replaces the job, so the result of an older one is not drawn.
 */
#include "review/window/review_state.h"

#include "analysis/spectrum_figures.h"
#include "analysis/vibration_figures.h"
#include "console/console.h"
#include "display/axis_ticks.h"
#include "review/review_texts.h"
#include "review/run_places.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

// The rate a spectrum needs: the time file's, or --rate's.
bool spectrum_rate_known(Review& review)
{
    if (review.times.known && review.times.rate_hz > 0)
        return true;
    const std::string why = rate_needed_text("the spectrum needs the run's rate", review.reading->times.present);
    review.notes->setText(QString::fromStdString(why));
    // The notes are set each time, as other views write over them; the console is told once.
    if (!review.spectrum.rate_said) {
        review.spectrum.rate_said = true;
        say(*review.console, why);
    }
    return false;
}

// The segments of the samples in view.
SpectrumRequest view_request(const Review& review)
{
    SpectrumRequest request;
    request.folder = review.request.folder;
    // Sample n lies at x = n - 1, hence the + 1: a view from 0 to 999 asks for samples 1 to 1000,
    // both ends included. The clamps keep to the samples shown.
    request.from = std::max(review.view.lower + 1, review.shown.first);
    request.to = std::min(review.view.upper + 1, review.shown.last);
    request.segment = review.request.segment;
    request.rate_hz = review.times.rate_hz;
    request.breaks = pause_breaks(review.times);
    request.place = place_of(*review.run, review.shown, request.from);
    return request;
}

void show_job_progress(Review& review, const Job& job)
{
    review.progress->setValue(thousandths(job));
}

// The spectrum of the samples in view, asked of a thread of its own.
void ask_spectrum(Review& review)
{
    if (!review.taken || review.views.shown != spectrum_view || !spectrum_rate_known(review))
        return;
    SpectrumRequest request = view_request(review);
    request.moments = true;  // the peak, crest factor and kurtosis beside the figures
    // The same stretch still at work runs on; once its result is taken, it is worked out afresh.
    if (review.spectrum.job && review.spectrum.job->request.from == request.from && review.spectrum.job->request.to == request.to)
        return;
    stop_job(review.spectrum.job);
    review.spectrum.job = std::make_shared<SpectrumJob>();
    review.spectrum.job->request = request;
    // At least 1, as the clamps can leave to below from.
    review.spectrum.job->job.whole = std::max<long long>(1, request.to - request.from + 1);
    // Captures nothing of the review, which belongs to the event-loop thread: the work touches its
    // job alone.
    start_job(review.spectrum.job, [](SpectrumJob& work) {
        work.result = stretch_spectrum(work.request, &work.job.progress, &work.job.stop);
    });
    review.progress->setValue(0);
    review.progress->show();
}

void show_spectrum_figures(Review& review)
{
    const StretchSpectrum& spectrum = review.spectrum.shown;
    const double rate_hz = review.times.rate_hz;
    show_densities(review.views.spectrum, spectrum.density, rate_hz, review.views.log_frequency);
    // No spectrum: why, in full inside the panels, which draw no axes
    // then; what stopped the read is the cause, not the stretch's length.
    const std::string none = !spectrum.ok && !spectrum.said.empty() ? spectrum.said.front()
        : spectrum.segments == 0                                  ? spectrum_too_short_text(spectrum, review.request.segment)
                                                                  : std::string();
    // Passed on even when empty, so an earlier view's message does not stay.
    show_spectrum_message(review.views.spectrum, none);
    if (!none.empty()) {
        review.notes->setText(QString::fromStdString(none));
        return;
    }
    review.notes->setText(QString::fromStdString(
        "samples " + grouped_digits(spectrum.first) + " to " + grouped_digits(spectrum.last) + ":\n"
        + spectrum_figures_text(spectrum.density, rate_hz, review.request.segment, spectrum.segments,
                                review.views.log_frequency, Band{review.request.band_low_hz, review.request.band_high_hz},
                                machine_class_named(review.request.machine), spectrum.moments)));
}

void spectrum_view_shown(Review& review)
{
    // The last spectrum stands in until the new one comes, even if it is of another stretch.
    if (review.spectrum.shown.segments > 0)
        show_spectrum_figures(review);
    ask_spectrum(review);
}

// The spectrum asked for last, drawn once it is worked out; a script's
// picture written then.
void take_spectrum(Review& review)
{
    if (!review.spectrum.job)
        return;
    SpectrumJob& job = *review.spectrum.job;
    show_job_progress(review, job.job);
    if (!job.job.done)
        return;
    review.progress->hide();
    for (const std::string& line : job.result.said)
        say(*review.console, line);
    // Moved out before the reset below, after which job must not be used.
    review.spectrum.shown = std::move(job.result);
    const bool ok = review.spectrum.shown.ok;
    review.spectrum.job.reset();
    show_spectrum_figures(review);
    if (!review.spectrum.picture)
        return;
    // Cleared first, so one request ends in one picture.
    review.spectrum.picture = false;
    const bool too_short = ok && review.spectrum.shown.segments == 0;
    end_with_picture(review, ok,
                     too_short ? spectrum_too_short_text(review.spectrum.shown, review.request.segment) : std::string());
}
