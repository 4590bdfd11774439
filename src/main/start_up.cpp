#include "main/start_up.h"

#include "console/console.h"
#include "control/buttons.h"
#include "control/start_stop.h"
#include "control/tick.h"
#include "analysis/spectrum_figures.h"
#include "display/panel_views.h"
#include "display/spectrum_panels.h"
#include "main/main_window.h"
#include "main/run.h"
#include "recording/recorder.h"
#include "steady_ms.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// Starts `timer` to fire in `delay_ms`, unless it already fires sooner.
void arm(QTimer* timer, double delay_ms)
{
    const int ms = std::max(0, static_cast<int>(std::ceil(delay_ms)));
    if (!timer->isActive() || timer->remainingTime() > ms)
        timer->start(ms);
}

// Bytes came while the port's wakes were on, that is after a tick found the
// device quiet: it is heard at once, and polled from then on while it sends.
void port_woke(Run& run)
{
    if (run.ticking)
        return;
    set_port_wakes(run.link, false);
    arm(run.poll, 0);
}

QTimer* tick_timer(Run& run, bool single_shot, int interval_ms)
{
    auto* timer = new QTimer(run.window);
    timer->setSingleShot(single_shot);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval_ms);
    QObject::connect(timer, &QTimer::timeout, run.window, [&run] { run_tick(run); });
    return timer;
}

// The status below the Z panel, made again at most a few times a second.
void show_status(Run& run, double now)
{
    RunStatus& status = run.measuring.status;
    if (!run.status || now - status.shown_ms < status_every_ms)
        return;
    status.shown_ms = now;
    roll_second(status, now);
    RunFacts facts;
    facts.measuring = run.measuring.cond;
    if (run.measuring.awaiting_device)
        facts.waiting_for = run.link.settings.COMPORT_no;
    facts.taken = run.windows.plotno;
    facts.logs_behind = run.measuring.said_logs_behind;
    facts.logs_waiting = (long long)logs_lag(run.recorder).waiting;
    facts.held = run.panels.held;
    if (run.spectrum.shown)
        facts.view = live_spectrum_text(run.measuring.spectrum, run.spectrum.log_frequency);
    if (run.spectrogram.shown)
        facts.view = live_spectrogram_text(run.measuring.spectrum, run.spectrum.log_frequency, run.spectrogram.low_db,
                                           run.spectrogram.high_db);
    const QString text = QString::fromStdString(status_text(status, facts)
                                                + (facts.view.empty() ? "\nF: each axis's spectrum" : ""));
    if (run.status->text() != text)
        run.status->setText(text);
}

// A click on a panel, or the space bar, holds the picture or follows the
// newest page again; measuring, the echo and the logs go on either way.
void toggle_hold(Run& run)
{
    if (run.panels.held)
        leave_held_page(run.held, run.panels);
    else
        take_held_page(run.held, run.panels, run.windows, run.measuring.time_events);
    hold_picture(run.panels, !run.panels.held);
    run.measuring.status.shown_ms = -1e300;  // said at the next tick
    arm(run.poll, 0);
}

// Whether the frequency view shown has something new to draw.
bool frequency_view_changed(const Run& run)
{
    return (run.spectrum.shown && run.measuring.spectrum.changed)
        || (run.spectrogram.shown && run.measuring.spectrum.grid.changed);
}

// A frequency view shows the last seconds, at most once a frame and only
// when a segment came or went; held, it stays as it is.
void paint_spectrum_when_due(Run& run, double now)
{
    SpectrumPanels& spectrum = run.spectrum;
    LiveSpectrum& live = run.measuring.spectrum;
    if (run.panels.held || !frequency_view_changed(run) || now - spectrum.last_frame_ms < run.panels.frame_ms)
        return;
    if (run.spectrogram.shown) {
        show_grid(run.spectrogram, live_grid_picture(live.grid, live_rate(live)));
        show_spectrogram_range(run.spectrogram, -live.average_s, 0);
        live.grid.changed = false;
    } else {
        std::vector<double> density[3];
        for (int axis = 0; axis < 3; ++axis)
            density[axis] = live_density(live, axis);
        show_densities(spectrum, density, live_rate(live));
        live.changed = false;
    }
    spectrum.last_frame_ms = now;
    ++spectrum.frames;
}

// The live spectrogram is kept whichever view is shown, so it has the last
// seconds to show when it is.
void keep_live_grid(Run& run)
{
    LiveSpectrum& live = run.measuring.spectrum;
    live.grid = make_live_grid(run.spectrogram.columns, run.spectrogram.rows, live.average_s, live.segment,
                               run.spectrum.log_frequency);
}

void switch_view(Run& run)
{
    show_view(run.panels, run.spectrum, run.spectrogram, next_view(view_shown(run.spectrum, run.spectrogram)));
    run.measuring.spectrum.changed = true;
    run.measuring.spectrum.grid.changed = true;
    run.measuring.status.shown_ms = -1e300;  // said at the next tick
    arm(run.poll, 0);
}

// A click on the panel (let go where it was pressed) holds the picture or
// follows again; while held, a press on the time view begins a drag.
void click_to_hold(Run& run, QCustomPlot* plot)
{
    QObject::connect(plot, &QCustomPlot::mousePress, run.window, [&run](QMouseEvent* event) {
        run.pressed = event->button() == Qt::LeftButton;
        run.press_x = event->position().x();
        run.press_y = event->position().y();
        if (run.pressed && run.panels.held)
            begin_held_drag(run.held, run.press_x);
    });
    QObject::connect(plot, &QCustomPlot::mouseRelease, run.window, [&run](QMouseEvent* event) {
        const bool click = run.pressed && std::hypot(event->position().x() - run.press_x,
                                                      event->position().y() - run.press_y) <= 4;
        run.pressed = false;
        run.held.dragging = false;
        if (click)
            toggle_hold(run);
    });
}

void add_view_keys(Run& run)
{
    auto* f = new QShortcut(QKeySequence(Qt::Key_F), run.window);
    QObject::connect(f, &QShortcut::activated, run.window, [&run] { switch_view(run); });
    auto* l = new QShortcut(QKeySequence(Qt::Key_L), run.window);
    QObject::connect(l, &QShortcut::activated, run.window, [&run] {
        run.spectrum.log_frequency = !run.spectrum.log_frequency;
        run.measuring.spectrum.changed = true;
        // The spectrogram's rows are another axis's: it begins again.
        keep_live_grid(run);
        run.measuring.status.shown_ms = -1e300;
        arm(run.poll, 0);
    });
    // A click on a frequency view holds it, as on the time view.
    for (QCustomPlot* plot : run.spectrum.panel)
        click_to_hold(run, plot);
    for (QCustomPlot* plot : run.spectrogram.panel)
        click_to_hold(run, plot);
}

void add_hold(Run& run)
{
    for (QCustomPlot* plot : run.panels.panel) {
        click_to_hold(run, plot);
        // A held picture is moved about and read as a recorded run is.
        QObject::connect(plot, &QCustomPlot::mouseMove, run.window, [&run, plot](QMouseEvent* event) {
            if (!run.panels.held)
                return;
            if (run.held.dragging)
                drag_held_page(run.held, run.panels, event->position().x());
            else
                point_at_held_page(run.held, run.panels, plot->xAxis->pixelToCoord(event->position().x()));
        });
        QObject::connect(plot, &QCustomPlot::mouseWheel, run.window, [&run, plot](QWheelEvent* event) {
            if (run.panels.held)
                zoom_held_page(run.held, run.panels, event->angleDelta().y() / 120.0,
                               plot->xAxis->pixelToCoord(event->position().x()));
        });
    }
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), run.window);
    QObject::connect(space, &QShortcut::activated, run.window, [&run] { toggle_hold(run); });
}

}

void run_tick(Run& run)
{
    const long long read_before = run.link.bytes_read;
    run.ticking = true;
    const bool lines_left = plot_data(run.measuring, run.link, run.console, run.recorder, run.windows, run.panels);
    run.ticking = false;
    const double now = steady_ms();
    paint_spectrum_when_due(run, now);
    // A device that just sent will send again: it is polled, not heard, until
    // a poll finds nothing, so a fast device costs one wake per poll. Lines
    // left by a tick that used its budget are taken at once, after the
    // events that came meanwhile (a click) are handled.
    const bool streaming = lines_left || run.link.bytes_read != read_before || has_whole_line(run.link.received);
    set_port_wakes(run.link, !streaming);
    if (streaming)
        arm(run.poll, lines_left ? 0 : poll_interval_ms);
    else
        run.poll->stop();
    if (run.panels.unpainted && !run.panels.held && !run.panels.hidden)
        arm(run.frame, run.panels.last_frame_ms + run.panels.frame_ms - now);
    if (frequency_view_changed(run) && !run.panels.held)
        arm(run.frame, run.spectrum.last_frame_ms + run.panels.frame_ms - now);
    show_status(run, now);
}

void start_ticking(Run& run)
{
    run.tick = tick_timer(run, false, quiet_tick_ms);
    run.poll = tick_timer(run, true, 0);
    run.frame = tick_timer(run, true, 0);
    QObject::connect(run.link.port, &QSerialPort::readyRead, run.poll, [&run] { port_woke(run); });
    run.tick->start();
}

void add_start_button(Run& run)
{
    run.start_button = place_start_button(run.window);
    QObject::connect(run.start_button, &QPushButton::clicked, run.window,
                     [&run] { plot_start(run.measuring, run.link, run.console, run.windows.plotno + 1); });
}

void add_stop_button(Run& run)
{
    run.stop_button = place_stop_button(run.window, run.start_button);
    QObject::connect(run.stop_button, &QPushButton::clicked, run.window, [&run] { plot_stop(run.measuring); });
}

bool bring_up(Run& run, const PortSettings& settings, double range_g, SampleNumber page)
{
    run.link.settings = settings;
    run.panels = build_plot_panels(run.window, range_g);
    run.windows = make_sample_windows(page, run.panels.columns);
    run.window->show();
    // The Stop button is placed from the Start button's settled size, so
    // each placement waits for the events before it to be handled.
    QApplication::processEvents();
    add_start_button(run);
    QApplication::processEvents();
    add_stop_button(run);
    run.status = add_status_area(run.window);
    build_held_page(run.held, run.window, run.panels);
    add_hold(run);
    run.spectrum = build_spectrum_panels(run.window);
    run.spectrogram = build_spectrogram_panels(run.window);
    for (QCustomPlot* plot : run.spectrogram.panel)
        plot->xAxis->setLabel("seconds before now");
    add_view_keys(run);
    if (!run.measuring.spectrum.welch.fft)
        run.measuring.spectrum = make_live_spectrum(default_segment, default_average_s, 0);
    keep_live_grid(run);
    if (run.spectrum_first || run.spectrogram_first)
        show_view(run.panels, run.spectrum, run.spectrogram,
                  run.spectrum_first ? PanelView::spectrum : PanelView::spectrogram);
    create_serial_port(run.link, run.window);
    if (auto failure = open_serial_link(run.link)) {
        say(run.console, *failure);
        return false;
    }
    if (auto shared = shared_port_note(run.link))
        say(run.console, *shared);
    // Only now: a wrong port, an unplugged device or an answer never given
    // leaves the last run's logs as they were.
    empty_logs(run.recorder.logs, run.console.messages);
    empty_time_file(run.recorder.time, run.console.messages);
    start_recorder(run.recorder, run.console.messages);
    start_ticking(run);
    return true;
}
