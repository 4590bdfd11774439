#include "control/held_page.h"

#include "display/panels/main_window.h"
#include "display/panels/plot_panels.h"
#include "display/sample_windows.h"
#include "review/pointer_reading.h"
#include "review/run_info.h"
#include "run_files/run_file_names.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

void show_view(HeldPage& held, PlotPanels& panels)
{
    for (QCustomPlot* plot : panels.panel) {
        plot->xAxis->setRange(double(held.view.lower), double(held.view.upper));
        label_x_axis(plot);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

// Asks for the samples wanted once the logs hold them, read from the last
// place noted before the first.
void ask_when_held(HeldPage& held)
{
    if (!held.wants || held.logs_hold < held.want_to + 1)
        return;
    held.wants = false;
    // Sample n is at x = n - 1; its record begins where the logs stood
    // when they held every sample before it.
    const SampleNumber first = held.want_from + 1;
    const WrittenPlace* place = nullptr;
    for (const WrittenPlace& noted : held.held_places)
        if (noted.in_all < first)
            place = &noted;
    if (!place)
        return;  // not noted: the page's columns stay
    ReadBackAsk ask;
    for (int axis = 0; axis < 3; ++axis) {
        ask.paths[axis] = log_file_names[axis];
        ask.offset[axis] = place->size_at[axis];
    }
    ask.first = first;
    ask.count = held.want_to - held.want_from + 1;
    held.asked = ask_read_back(held.read_back, ask);
    held.asked_from = held.want_from;
    held.asked_to = held.want_to;
}

// Zoomed until a column holds at most a sample, a page kept in columns
// draws its samples, read back from the logs, as review does; zoomed out,
// its columns again.
void follow_view(HeldPage& held, PlotPanels& panels)
{
    if (!held.by_columns)
        return;
    const ReviewView& view = held.view;
    if (view.upper - view.lower > panels.columns) {
        if (held.shows_samples)
            show_lines(panels, double(view.lower), double(view.upper), held.lines.keys, held.lines.values, false);
        held.shows_samples = false;
        return;
    }
    // One sample past each edge, for the line that enters and leaves.
    const SampleNumber from = std::max(view.first_x, view.lower - 1);
    const SampleNumber to = std::min(view.last_x, view.upper + 1);
    if (from >= held.samples_from && to <= held.samples_to) {
        show_lines(panels, double(view.lower), double(view.upper), held.samples.keys, held.samples.values, true);
        held.shows_samples = true;
        return;
    }
    if (from >= held.asked_from && to <= held.asked_to)
        return;  // on its way
    // A view's width either side, for the drags that follow.
    const SampleNumber span = view.upper - view.lower;
    held.wants = true;
    held.want_from = std::max(view.first_x, view.lower - span);
    held.want_to = std::min(view.last_x, view.upper + span);
    ask_when_held(held);
}

void hide_pointer(HeldPage& held, PlotPanels& panels)
{
    held.pointing = false;
    for (int axis = 0; axis < 3; ++axis) {
        if (held.cursor[axis]->visible()) {
            held.cursor[axis]->setVisible(false);
            panels.panel[axis]->replot(QCustomPlot::rpQueuedReplot);
        }
    }
    held.pointer->clear();
}

}

void build_held_page(HeldPage& held, QWidget* window, const PlotPanels& panels)
{
    held.pointer = add_text_line(window, layout_window(default_window_size, {}, {}).held_line);
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = panels.panel[axis];
        held.cursor[axis] = new QCPItemStraightLine(plot);
        held.cursor[axis]->setPen(QPen(QColor(90, 90, 90), 1));
        held.cursor[axis]->setLayer(plot->layer("overlay"));
        held.cursor[axis]->setVisible(false);
        plot->setMouseTracking(true);
    }
}

void take_held_page(HeldPage& held, PlotPanels& panels, const SampleWindows& windows,
                    const std::vector<TimeEvent>& events)
{
    // What is held is the newest drawing, drawn now if it waits, and shown.
    if (panels.undrawn) {
        show_sample(panels, panels.latest, windows);
        panels.undrawn = false;
    }
    for (QCustomPlot* plot : panels.panel)
        plot->setUpdatesEnabled(true);
    const QCPRange range = panels.panel[0]->xAxis->range();
    held.view.first_x = held.view.lower = SampleNumber(std::llround(range.lower));
    held.view.last_x = held.view.upper = SampleNumber(std::llround(range.upper));
    held.by_columns = windows.by_columns;
    held.spans.clear();
    held.lines = ViewLines();
    if (held.by_columns)
        held.spans = windows.columns.spans;
    for (int axis = 0; axis < 3; ++axis)
        for (const QCPGraphData& point : *panels.panel[axis]->graph(0)->data()) {
            held.lines.keys[axis].push_back(point.key);
            held.lines.values[axis].push_back(point.value);
        }
    held.holding = true;
    held.held_places.assign(held.places.begin(), held.places.end());
    held.wants = false;
    held.asked = 0;
    held.asked_to = held.samples_to = -1;
    held.samples = ViewLines();
    held.shows_samples = false;
    std::vector<RunEvent> run_events;
    run_events.reserve(events.size());
    for (const TimeEvent& event : events)
        run_events.push_back({event.number, event.time_us, event.mark});
    const SampleNumber first = events.empty() ? 1 : events.front().number;
    held.times = sample_times(run_events, summarise_times(run_events).rate_hz, 0, first);
    // Samples past the last mark are timed at the rate, yet none came later
    // than now.
    if (!held.times.stretches.empty())
        held.times.stretches.back().last_us =
            std::min(held.times.stretches.back().last_us, on_run_clock(events.front(), event_now(0, TimeMark::at)).time_us);
    held.dragging = false;
}

void leave_held_page(HeldPage& held, PlotPanels& panels)
{
    held.holding = false;
    held.wants = false;
    held.asked = 0;
    held.held_places.clear();
    held.samples = ViewLines();
    held.shows_samples = false;
    held.dragging = false;
    hide_pointer(held, panels);
}

void zoom_held_page(HeldPage& held, PlotPanels& panels, double steps, double x)
{
    zoom_at(held.view, std::pow(0.8, steps), x);
    show_view(held, panels);
    follow_view(held, panels);
    point_at_held_page(held, panels, x);
}

void begin_held_drag(HeldPage& held, double pixel)
{
    held.dragging = true;
    held.drag_pixel = pixel;
    held.drag_view = held.view;
}

void drag_held_page(HeldPage& held, PlotPanels& panels, double pixel)
{
    const double per_pixel = double(held.drag_view.upper - held.drag_view.lower) / std::max(panels.columns, 1);
    const auto dx = SampleNumber(std::llround((held.drag_pixel - pixel) * per_pixel));
    show_range(held.view, moved_by(held.drag_view.lower, dx), moved_by(held.drag_view.upper, dx));
    show_view(held, panels);
    follow_view(held, panels);
    hide_pointer(held, panels);
}

void point_at_held_page(HeldPage& held, PlotPanels& panels, double x)
{
    for (int axis = 0; axis < 3; ++axis) {
        held.cursor[axis]->point1->setCoords(x, 0);
        held.cursor[axis]->point2->setCoords(x, 1);
        held.cursor[axis]->setVisible(true);
        panels.panel[axis]->replot(QCustomPlot::rpQueuedReplot);
    }
    held.pointing = true;
    held.pointer_x = x;
    // A page kept in columns reads its columns until its samples are drawn.
    const PointerReading reading = held.shows_samples ? reading_at(held.samples, held.view, panels.columns, x)
                                   : held.by_columns  ? reading_of_columns(held.spans, held.view, panels.columns, x)
                                                      : reading_at(held.lines, held.view, panels.columns, x);
    held.pointer->setText(QString::fromStdString(reading_text(reading, held.times)));
}

void note_log_place(HeldPage& held, SampleNumber in_all, const long long (&size_at)[3], SampleNumber page)
{
    held.logs_hold = in_all;
    if (size_at[0] < 0 || size_at[1] < 0 || size_at[2] < 0)
        return;
    // A few hundred a page: a read back passes at most a few hundredth of
    // a page to reach its first sample.
    const SampleNumber step = std::max<SampleNumber>(page / 256, 1);
    if (!held.places.empty() && in_all < held.places.back().in_all + step)
        return;
    const WrittenPlace place{in_all, {size_at[0], size_at[1], size_at[2]}};
    held.places.push_back(place);
    while (held.places.size() > 1 && held.places[1].in_all + 2 * page < in_all)
        held.places.pop_front();
    if (held.holding && in_all <= held.view.last_x + 1)
        held.held_places.push_back(place);
}

void take_held_samples(HeldPage& held, PlotPanels& panels)
{
    if (!held.holding)
        return;
    ask_when_held(held);
    long long id = 0;
    std::vector<double> values[3];
    if (!take_read_back(*held.read_back, id, values) || id != held.asked || id == 0)
        return;
    held.asked = 0;
    const SampleNumber count = held.asked_to - held.asked_from + 1;
    if (SampleNumber(values[0].size()) != count) {
        held.asked_to = -1;
        return;  // the logs lack some: the page's columns stay
    }
    held.samples = ViewLines();
    for (int axis = 0; axis < 3; ++axis) {
        for (SampleNumber i = 0; i < count; ++i)
            held.samples.keys[axis].push_back(double(held.asked_from + i));
        held.samples.values[axis] = std::move(values[axis]);
    }
    held.samples_from = held.asked_from;
    held.samples_to = held.asked_to;
    follow_view(held, panels);
    if (held.pointing)
        point_at_held_page(held, panels, held.pointer_x);
}
