#include "review/window/review_state.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QTimer>

namespace {

// "; spectrum view: their spectrum (F: spectrogram, L: logarithmic frequency)".
std::string frequency_view_status(const Review& review, const char* view)
{
    return std::string("; ") + view + " (F: " + view_rows[next_view(review.views)]->next_hint + ", L: "
        + (review.views.log_frequency ? "linear" : "logarithmic") + " frequency)";
}

}

// A row for each row of view_rows, in the same order. A script's picture
// of the time view waits for the values of the view drawn last; of a
// frequency view, for its work, which may not have begun (no rate, said);
// of the spectrogram, also for the first read's last segments, kept after
// the run is taken.
const ReviewViewRow review_view_rows[view_count] = {
    {time_view_shown, nullptr, nullptr, take_detail_lines, time_view_status,
     [](Review& review) { review.time.picture_id = review.time.asked; }, [](const Review&) { return false; }},
    {spectrum_view_shown, settle_then_ask, ask_spectrum, take_spectrum,
     [](const Review& review) { return frequency_view_status(review, "spectrum view: their spectrum"); },
     [](Review& review) { review.spectrum.picture = true; },
     [](const Review& review) { return review.spectrum.picture && !review.spectrum.job; }},
    {spectrogram_view_shown, spectrogram_view_moved, ask_spectrogram, take_spectrogram_work,
     [](const Review& review) { return frequency_view_status(review, "spectrogram view"); },
     [](Review& review) { review.spectrogram.picture = true; },
     [](const Review& review) {
         return review.spectrogram.picture && !review.spectrogram.job && !review.spectrogram.keeping
             && review.reading && review.reading->spectrogram_done;
     }},
};

std::string range_line_text(const Review& review)
{
    return range_text(review.view, review.shown) + review_view_rows[review.views.shown].status(review);
}

void switch_view(Review& review, int view)
{
    if (view == review.views.shown)
        return;
    show_view(review.views, view);
    for (QCPItemStraightLine* cursor : review.time.cursor)
        cursor->setVisible(false);
    review.pointer->clear();
    review.notes->clear();
    review.range->setText(QString::fromStdString(range_line_text(review)));
    review_view_rows[view].shown(review);
}

void ask_shown_view(Review& review)
{
    if (const auto ask = review_view_rows[review.views.shown].ask)
        ask(review);
}

void take_views_work(Review& review)
{
    for (const ReviewViewRow& row : review_view_rows)
        row.take(review);
}

void settle_then_ask(Review& review)
{
    if (review.taken)
        review.settle->start();
}
