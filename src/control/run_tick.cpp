#include "control/run_tick.h"

#include "control/run.h"
#include "control/tick.h"
#include "steady_ms.h"

#include <QLabel>
#include <QSerialPort>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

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
void show_status(Run& run, const LiveFeed& feed, double now)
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
    facts.held = run.views.time.held;
    facts.view = shown_row(run.views).live_text(run.views, feed);
    const std::string next = facts.view.empty() ? "\nF: " + std::string(view_rows[next_view(run.views)]->next_hint) : "";
    const QString text = QString::fromStdString(status_text(status, facts) + next);
    if (run.status->text() != text)
        run.status->setText(text);
}

}

void arm(QTimer* timer, double delay_ms)
{
    const int ms = std::max(0, static_cast<int>(std::ceil(delay_ms)));
    if (!timer->isActive() || timer->remainingTime() > ms)
        timer->start(ms);
}

void say_status_soon(Run& run)
{
    run.measuring.status.shown_ms = -1e300;
    // Before the first tick there is no timer yet: the first tick says it.
    if (run.poll)
        arm(run.poll, 0);
}

void run_tick(Run& run)
{
    const long long read_before = run.link.bytes_read;
    run.ticking = true;
    const bool lines_left
        = plot_data(run.measuring, run.link, run.console, run.recorder, run.windows, run.views.time);
    run.ticking = false;
    const double now = steady_ms();
    LiveFeed feed{run.measuring.spectrum};
    const ViewRow& shown = shown_row(run.views);
    shown.draw_live(run.views, feed, now);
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
    // Where the logs stand, for reading a held page back, and what was read.
    const LogsLag lag = logs_lag(run.recorder);
    note_log_place(run.held, lag.in_all, lag.size_at, run.windows.page);
    take_held_samples(run.held, run.views.time);
    const double due = shown.live_due_ms(run.views, feed);
    if (due < never_due)
        arm(run.frame, due - now);
    show_status(run, feed, now);
}

void start_ticking(Run& run)
{
    run.tick = tick_timer(run, false, quiet_tick_ms);
    run.poll = tick_timer(run, true, 0);
    run.frame = tick_timer(run, true, 0);
    QObject::connect(run.link.port, &QSerialPort::readyRead, run.poll, [&run] { port_woke(run); });
    run.tick->start();
}
