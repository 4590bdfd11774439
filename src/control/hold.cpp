/*
 * Turns mouse and key events into holding the time view's picture, moving about in it and
 * following again. A left press notes its place in the run and, on a held picture, begins a drag;
 * the release decides whether it was a click, which toggles the hold. Moves and wheel steps reach
 * the held page only while the time view is held.
 */
#include "control/hold.h"

#include "control/run.h"
#include "control/run_tick.h"

#include <qcustomplot.h>

#include <QShortcut>
#include <QWidget>

#include <cmath>

void toggle_hold(Run& run)
{
    PlotPanels& panels = run.views.time;
    if (panels.held)
        leave_held_page(run.held, panels);
    else
        take_held_page(run.held, panels, run.windows, run.measuring.time_events);
    // The page is taken or left first, while the flag still tells the old state.
    hold_picture(panels, !panels.held);
    say_status_soon(run);
}

void click_to_hold(Run& run, QCustomPlot* plot)
{
    QObject::connect(plot, &QCustomPlot::mousePress, run.window, [&run](QMouseEvent* event) {
        run.pressed = event->button() == Qt::LeftButton;
        run.press_x = event->position().x();
        run.press_y = event->position().y();
        if (run.pressed && run.views.time.held)
            begin_held_drag(run.held, run.press_x);
    });
    QObject::connect(plot, &QCustomPlot::mouseRelease, run.window, [&run](QMouseEvent* event) {
        // Up to 4 pixels of slip still clicks: 3 across and 2 down is 3.6, but 3 and 3 is 4.2, a
        // drag.
        const bool click = run.pressed && std::hypot(event->position().x() - run.press_x,
                                                      event->position().y() - run.press_y) <= 4;
        run.pressed = false;
        run.held.dragging = false;
        if (click)
            toggle_hold(run);
    });
}

void add_hold(Run& run)
{
    for (int view = 0; view < view_count; ++view)
        for (int axis = 0; axis < 3; ++axis)
            click_to_hold(run, view_rows[view]->panels(run.views)[axis]);
    for (QCustomPlot* plot : run.views.time.panel) {
        // A held picture is moved about and read as a recorded run is.
        QObject::connect(plot, &QCustomPlot::mouseMove, run.window, [&run, plot](QMouseEvent* event) {
            PlotPanels& panels = run.views.time;
            if (!panels.held)
                return;
            // A drag goes by pixels, since it shifts the axis that coordinates are read from.
            if (run.held.dragging)
                drag_held_page(run.held, panels, event->position().x());
            else
                point_at_held_page(run.held, panels, plot->xAxis->pixelToCoord(event->position().x()));
        });
        QObject::connect(plot, &QCustomPlot::mouseWheel, run.window, [&run, plot](QWheelEvent* event) {
            // A usual wheel notch is 120, so one step, which scales the view by 0.8.
            if (run.views.time.held)
                zoom_held_page(run.held, run.views.time, event->angleDelta().y() / 120.0,
                               plot->xAxis->pixelToCoord(event->position().x()));
        });
    }
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), run.window);
    QObject::connect(space, &QShortcut::activated, run.window, [&run] { toggle_hold(run); });
}
