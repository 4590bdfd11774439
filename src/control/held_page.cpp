#include "control/held_page.h"

#include "display/panels/main_window.h"
#include "display/panels/plot_panels.h"
#include "display/sample_windows.h"
#include "review/pointer_reading.h"
#include "review/run_info.h"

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

void hide_pointer(HeldPage& held, PlotPanels& panels)
{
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
    if (held.by_columns) {
        held.spans = windows.columns.spans;
    } else {
        for (int axis = 0; axis < 3; ++axis)
            for (const QCPGraphData& point : *panels.panel[axis]->graph(0)->data()) {
                held.lines.keys[axis].push_back(point.key);
                held.lines.values[axis].push_back(point.value);
            }
    }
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
    held.dragging = false;
    hide_pointer(held, panels);
}

void zoom_held_page(HeldPage& held, PlotPanels& panels, double steps, double x)
{
    zoom_at(held.view, std::pow(0.8, steps), x);
    show_view(held, panels);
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
    // A page kept in columns reads no finer than its columns, however far in.
    const PointerReading reading = held.by_columns ? reading_of_columns(held.spans, held.view, panels.columns, x)
                                                   : reading_at(held.lines, held.view, panels.columns, x);
    held.pointer->setText(QString::fromStdString(reading_text(reading, held.times)));
}
