/*
 * Runs the program's own start-up, tick and Start inside a test's process. Once a run is up, a
 * test either leaves its timers going or removes them and ticks by hand.
 */
#include "run_on_port.h"

#include "control/start_stop.h"
#include "control/tick.h"
#include "display/panels/main_window.h"
#include "control/bring_up.h"
#include "control/run_tick.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

std::unique_ptr<QWidget> run_on_port(Run& run, const std::string& port, std::ostream& echo, std::ostream& messages,
                                     SampleNumber page)
{
    std::unique_ptr<QWidget> window(create_main_window());
    // The run only points at the window; the caller owns it through the returned pointer.
    run.window = window.get();
    open_console(run.console, echo, messages);
    if (!bring_up(run, PortSettings{port, 115200}, plot_range_g, page))
        return nullptr;
    return window;
}

void settle_events(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool tick_once(Run& run)
{
    return plot_data(run.measuring, run.link, run.console, run.recorder, run.windows, run.views.time);
}

void hold_ticks(Run& run)
{
    // The port's wake goes with the poll's timer, its context.
    delete run.tick;
    delete run.poll;
    delete run.frame;
    // Nulled so that holding twice is harmless: deleting null does nothing.
    run.tick = run.poll = run.frame = nullptr;
    // Polling may have left the wakes off, and its timer is gone.
    set_port_wakes(run.link, true);
}

void press_start(Run& run)
{
    // Numbering goes on after the last sample taken: 3 taken, next 4.
    plot_start(run.measuring, run.link, run.console, run.windows.plotno + 1);
}
