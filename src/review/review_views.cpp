/*
 * Runs the review's views through one table indexed by the shown view's number, so switching,
 * asking, taking results and the status text need no branch per view.
 */
#include "review/review_state.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QTimer>

// A row for each row of view_rows, in the same order.
const ReviewViewRow review_view_rows[view_count] = {
    {time_view_shown, nullptr, nullptr, take_detail_lines, time_view_status, time_view_picture,
     [](const Review&) { return false; }},
    {spectrum_view_shown, settle_then_ask, ask_spectrum, take_spectrum, spectrum_view_status, spectrum_view_picture,
     spectrum_picture_stuck},
    {spectrogram_view_shown, spectrogram_view_moved, ask_spectrogram, take_spectrogram_work, spectrogram_view_status,
     spectrogram_view_picture, spectrogram_picture_stuck},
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
    // Emptied before the new view's row runs, so notes that it writes stay.
    review.notes->clear();
    review.range->setText(QString::fromStdString(range_line_text(review)));
    review_view_rows[view].shown(review);
}

void ask_shown_view(Review& review)
{
    // The time view's row holds no ask, so nothing happens there.
    if (const auto ask = review_view_rows[review.views.shown].ask)
        ask(review);
}

void take_views_work(Review& review)
{
    // Hidden views too: work asked for before a switch is still taken.
    for (const ReviewViewRow& row : review_view_rows)
        row.take(review);
}

void settle_then_ask(Review& review)
{
    // Starting a running timer begins its interval again, so quick moves put off the asking until
    // they pause.
    if (review.taken)
        review.settle->start();
}
