#include "review/window/review_state.h"

#include "console/console.h"
#include "display/panels/plot_panels.h"
#include "review/pointer_reading.h"
#include "review/run_info.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// Where the sample at x (n - 1 for sample n) is drawn.
double drawn_at(const Review& review, double x)
{
    return in_time(review) ? seconds_at(review.times, x) : x;
}

// Where the time axis's columns begin, in x; none on an axis of samples,
// whose columns are even.
std::vector<double> column_edges(const Review& review)
{
    const int width = review.views.time.columns;
    if (!in_time(review) || review.view.upper - review.view.lower <= width)
        return {};
    return time_column_edges(review.times, drawn_at(review, double(review.view.lower)),
                             drawn_at(review, double(review.view.upper)), width, review.view.first_x, review.view.last_x);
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
    for (QCPGraph* marks : review.time.gap_marks)
        marks->setData(keys, values, true);
}

void show_view_lines(Review& review, const ViewLines& lines)
{
    review.time.lines = lines;
    // No line across a pause.
    for (int axis = 0; axis < 3; ++axis)
        break_at_pauses(review.time.lines.keys[axis], review.time.lines.values[axis], review.time.pauses);
    std::vector<double> marks = review.time.lines.breaks;
    for (double pause : review.time.pauses)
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
            for (double x : review.time.lines.keys[axis])
                keys[axis].push_back(seconds_at(review.times, x));
        for (double& mark : marks)
            mark = seconds_at(review.times, mark);
    }
    show_lines(review.views.time, lower, upper, in_time(review) ? keys : review.time.lines.keys, review.time.lines.values,
               !lines.by_columns);
    show_gaps(review, marks, lower, upper);
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = review.views.time.panel[axis];
        // The title says what lies across, as the axis does.
        if (auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0)))
            title->setText(QString("%1 Acceleration (g) vs %2").arg("XYZ"[axis]).arg(in_time(review) ? "time" : "sample"));
        if (!in_time(review)) {
            plot->xAxis->setLabel("sample");
            continue;
        }
        plot->xAxis->setLabel(review.time.axis_time == AxisTime::clock ? "time of day (UTC, h:mm:ss)" : "time (h:mm:ss)");
        set_x_ticks(plot, time_ticks(lower, upper, review.times.origin_us, plot->axisRect()->width(), x_label_char_px(plot),
                                     review.time.axis_time));
    }
}

}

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
    return review.times.known && review.time.axis_time != AxisTime::samples;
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
        review.time.cursor[axis]->point1->setCoords(place, 0);
        review.time.cursor[axis]->point2->setCoords(place, 1);
        review.time.cursor[axis]->setVisible(true);
        review.views.time.panel[axis]->replot(QCustomPlot::rpQueuedReplot);
    }
    const int width = review.views.time.columns;
    if (review.time.lines.by_columns) {
        // The column drawn under the pointer, cut as it was drawn.
        const int column = column_under(drawn_at(review, double(review.view.lower)),
                                        drawn_at(review, double(review.view.upper)), width, place);
        const PointerReading reading = reading_of_column(review.time.lines, width, column);
        review.pointer->setText(QString::fromStdString(reading_text(reading, review.times)));
        return;
    }
    const double x = sample_x_at(review, place);
    bool in_pause = false;
    if (in_time(review)) {
        const double column_s = review.views.time.panel[0]->xAxis->range().size() / std::max(review.views.time.columns, 1);
        in_pause = seconds_at(review.times, x) - place > std::max(column_s, 2 / review.times.rate_hz);
    }
    const PointerReading reading
        = in_pause ? PointerReading() : reading_at(review.time.lines, review.view, width, x);
    review.pointer->setText(QString::fromStdString(reading_text(reading, review.times)));
}

void show_pointer_at_pixel(Review& review, double px)
{
    review.time.pointer_px = px;
    show_pointer(review, review.views.time.panel[0]->xAxis->pixelToCoord(px));
}

// Draws the view from the summary at once and asks for its values.
void draw(Review& review)
{
    // The view moved under the pointer: its line shows again as it moves
    // (the wheel, which moves the view about it, shows it at once).
    for (QCPItemStraightLine* cursor : review.time.cursor)
        cursor->setVisible(false);
    review.pointer->clear();
    review.time.pointer_px = -1;
    const std::vector<double> edges = column_edges(review);
    show_view_lines(review, view_lines(*review.run, review.shown, review.view, review.views.time.columns, nullptr, edges));
    review.time.asked = ask_detail(*review.detail, review.view, review.shown, review.views.time.columns, edges);
    review.range->setText(QString::fromStdString(range_line_text(review)));
    const SampleNumber whole_span = std::max<SampleNumber>(review.view.last_x - review.view.first_x, narrowest_view);
    const SampleNumber span = review.view.upper - review.view.lower;
    QSignalBlocker quiet(review.scroll);
    review.scroll->setRange(0, int((whole_span - span) / review.scroll_step));
    review.scroll->setPageStep(int(std::max<SampleNumber>(span / review.scroll_step, 1)));
    review.scroll->setSingleStep(int(std::max<SampleNumber>(span / 10 / review.scroll_step, 1)));
    review.scroll->setValue(int((review.view.lower - review.view.first_x) / review.scroll_step));
    if (const auto moved = review_view_rows[review.views.shown].moved)
        moved(review);
}

void move_to(Review& review, SampleNumber lower, SampleNumber upper)
{
    if (!review.loaded)
        return;
    show_range(review.view, lower, upper);
    review.shows_whole_run = review.view.lower == review.view.first_x && review.view.upper >= review.view.last_x;
    draw(review);
}

void time_view_shown(Review& review)
{
    review.notes->setText(QString::fromStdString(review.time.notes));
}


// The values of the view asked for last: drawn, and the picture written if
// it waits for them.
void take_detail_lines(Review& review)
{
    ViewLines lines;
    long long id = 0;
    if (!take_detail(*review.detail, lines, id) || id != review.time.asked)
        return;
    if (!lines.complete && !review.time.changed_said) {
        review.time.changed_said = true;
        say(*review.console, "the logs changed since they were read: some stretches are not drawn (review the run again)");
    }
    if (lines.complete) {
        show_view_lines(review, lines);
        // The values came for the view under a still pointer: read again.
        if (review.time.pointer_px >= 0)
            show_pointer_at_pixel(review, review.time.pointer_px);
    }
    if (id == review.time.picture_id) {
        write_picture(review);
        end_review(review, review.status);
    }
}

std::string time_view_status(const Review& review)
{
    if (!review.times.known)
        return std::string();
    switch (review.time.axis_time) {
    case AxisTime::from_start: return "; x: time from the run's start (T: time of day, N: sample numbers)";
    case AxisTime::clock: return "; x: time of day, UTC (T: from the run's start, N: sample numbers)";
    case AxisTime::samples: break;
    }
    return "; x: sample positions (T: time)";
}
