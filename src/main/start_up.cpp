#include "main/start_up.h"

#include "control/buttons.h"
#include "control/console.h"
#include "control/start_stop.h"
#include "control/tick.h"
#include "main/run.h"
#include "recording/recorder.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

void tick(Run& run)
{
    const bool lines_left = plot_data(run.measuring, run.link, run.console, run.recorder, run.windows, run.panels);
    // A late repeating timer waits a whole interval again; lines that are
    // left are taken at once instead, after the events that came meanwhile
    // (a click) are handled.
    if (lines_left && !run.tick_follows) {
        run.tick_follows = true;
        QTimer::singleShot(0, run.window, [&run] {
            run.tick_follows = false;
            tick(run);
        });
    }
}

void start_ticking(Run& run)
{
    // A timer that repeats every millisecond, not one re-armed at the end
    // of each tick: Qt rounds what is left of a wait up to a whole
    // millisecond whenever something else wakes the loop, so a re-armed
    // tick slips by up to a millisecond for every line the device sends.
    // Qt never queues a second tick behind a late one, so one tick is
    // still pending or running at any time.
    run.tick = new QTimer(run.window);
    run.tick->setSingleShot(false);
    run.tick->setTimerType(Qt::PreciseTimer);
    run.tick->setInterval(1);
    QObject::connect(run.tick, &QTimer::timeout, run.window, [&run] { tick(run); });
    run.tick->start();
}

}

void add_start_button(Run& run)
{
    run.start_button = place_start_button(run.window);
    QObject::connect(run.start_button, &QPushButton::clicked, run.window,
                     [&run] { plot_start(run.measuring, run.link, run.console); });
}

void add_stop_button(Run& run)
{
    run.stop_button = place_stop_button(run.window, run.start_button);
    QObject::connect(run.stop_button, &QPushButton::clicked, run.window, [&run] { plot_stop(run.measuring); });
}

bool bring_up(Run& run, const PortSettings& settings)
{
    run.link.settings = settings;
    run.panels = build_plot_panels(run.window);
    run.window->show();
    // The Stop button is placed from the Start button's settled size, so
    // each placement waits for the events before it to be handled.
    QApplication::processEvents();
    add_start_button(run);
    QApplication::processEvents();
    add_stop_button(run);
    create_serial_port(run.link, run.window);
    if (auto failure = open_serial_link(run.link)) {
        say(run.console, *failure);
        return false;
    }
    // Only now: a wrong port, an unplugged device or an answer never given
    // leaves the last run's logs as they were.
    empty_logs(run.recorder.logs, run.console.messages);
    start_recorder(run.recorder, run.console.messages);
    start_ticking(run);
    return true;
}
