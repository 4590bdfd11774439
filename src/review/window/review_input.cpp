#include "review/window/review_state.h"

#include "analysis/spectrum_figures.h"
#include "display/panels/plot_panels.h"

#include <qcustomplot.h>

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QWidget>

#include <cmath>

namespace {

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

// A step of the wheel zooms by 0.8 about the sample position x.
void zoom_about(Review& review, const QWheelEvent* event, double x)
{
    zoom_at(review.view, std::pow(0.8, event->angleDelta().y() / 120.0), x);
    move_to(review, review.view.lower, review.view.upper);
}

}

// Over the spectrum view the wheel zooms the stretch about its middle: its
// panels are across frequency. Over the spectrogram, about the pointer: its
// panels are across the samples, as the time view's.
void connect_spectrum_panel(Review& review, QCustomPlot* plot, int axis)
{
    QObject::connect(plot, &QCustomPlot::mouseWheel, plot, [&review](QWheelEvent* event) {
        if (review.loaded)
            zoom_about(review, event, (double(review.view.lower) + double(review.view.upper)) / 2);
    });
    connect_drag(review, plot);
    // Not dragging, the pointer reads the frequency, the density there and
    // the nearest peak.
    plot->setMouseTracking(true);
    QObject::connect(plot, &QCustomPlot::mouseMove, plot, [&review, plot, axis](QMouseEvent* event) {
        if (!review.loaded || review.dragging || !(review.times.rate_hz > 0))
            return;
        const StretchSpectrum& shown = review.spectrum.shown;
        review.pointer->setText(QString::fromStdString(
            spectrum_reading_text(shown.density[axis], review.times.rate_hz / review.request.segment, shown.segments, axis,
                                  plot->xAxis->pixelToCoord(event->position().x()))));
    });
}

void connect_spectrogram_panel(Review& review, QCustomPlot* plot, int axis)
{
    QObject::connect(plot, &QCustomPlot::mouseWheel, plot, [&review, plot](QWheelEvent* event) {
        if (review.loaded)
            zoom_about(review, event, plot->xAxis->pixelToCoord(event->position().x()));
    });
    connect_drag(review, plot);
    // Not dragging, the pointer reads the cell under it.
    plot->setMouseTracking(true);
    QObject::connect(plot, &QCustomPlot::mouseMove, plot, [&review, plot, axis](QMouseEvent* event) {
        if (!review.loaded || review.dragging)
            return;
        review.pointer->setText(QString::fromStdString(
            spectrogram_reading_text(review.spectrogram.shown, axis, plot->xAxis->pixelToCoord(event->position().x()),
                                     plot->yAxis->pixelToCoord(event->position().y()))));
    });
}

void connect_time_panel(Review& review, QCustomPlot* plot)
{
    QObject::connect(plot, &QCustomPlot::mouseWheel, plot, [&review, plot](QWheelEvent* event) {
        if (!review.loaded)
            return;
        const double px = event->position().x();
        zoom_about(review, event, sample_x_at(review, plot->xAxis->pixelToCoord(px)));
        // Read on the axis as it is now, and again once the values come.
        show_pointer_at_pixel(review, px);
    });
    connect_drag(review, plot);
    // Not dragging, the pointer reads the picture.
    plot->setMouseTracking(true);
    QObject::connect(plot, &QCustomPlot::mouseMove, plot, [&review](QMouseEvent* event) {
        if (review.loaded && !review.dragging)
            show_pointer_at_pixel(review, event->position().x());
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
    auto move_by_screens = [&review](double screens) {
        const SampleNumber span = review.view.upper - review.view.lower;
        pan_by(review.view, SampleNumber(std::llround(double(span) * screens)));
        move_to(review, review.view.lower, review.view.upper);
    };
    key(Qt::Key_Home, [&review] { move_to(review, review.view.first_x, review.view.last_x); });
    // The x axis in time from the run's start or of the day, or in samples.
    auto show_time_as = [&review](AxisTime way) {
        if (!review.taken || !review.times.known)
            return;
        review.time.axis_time = way;
        draw(review);
    };
    key(Qt::Key_T, [&review, show_time_as] {
        show_time_as(review.time.axis_time == AxisTime::from_start ? AxisTime::clock : AxisTime::from_start);
    });
    key(Qt::Key_N, [show_time_as] { show_time_as(AxisTime::samples); });
    key(Qt::Key_F, [&review] { switch_view(review, next_view(review.views)); });
    key(Qt::Key_L, [&review] {
        review.views.log_frequency = !review.views.log_frequency;
        review.range->setText(QString::fromStdString(range_line_text(review)));
        review_view_rows[review.views.shown].shown(review);
    });
    key(Qt::Key_Left, [move_by_screens] { move_by_screens(-0.1); });
    key(Qt::Key_Right, [move_by_screens] { move_by_screens(0.1); });
    key(Qt::Key_PageUp, [move_by_screens] { move_by_screens(-1); });
    key(Qt::Key_PageDown, [move_by_screens] { move_by_screens(1); });
}
