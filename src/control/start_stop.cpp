#include "control/start_stop.h"

#include "acquisition/serial_port/serial_link.h"
#include "console/console.h"
#include "control/measuring.h"
#include "steady_ms.h"

#include <cstdio>

namespace {

// A device that went away is looked for this often: an open that fails
// costs next to nothing.
constexpr double reopen_every_ms = 500;

}

void plot_start(Measuring& measuring, SerialLink& link, Console& console, SampleNumber next)
{
    // Start can be pressed while start-up still handles events, before the
    // port exists; opening it then discards what waited anyway.
    if (!link.port) {
        measuring.cond = true;
        return;
    }
    if (device_loss(link).lost)
        stop_for_lost_device(measuring, link, console, steady_ms());
    // Pressed again while measuring (a double click): every line waiting is
    // still to be taken, and the line in flight too.
    if (measuring.cond && port_open(link))
        return;
    if (!port_open(link)) {
        if (auto failure = open_serial_link(link)) {
            say(console, *failure);
            return;
        }
        // A lost port opened again by Start, as its coming back by itself is said.
        say(console, "serial port " + link.settings.COMPORT_no + " is open again: measuring from sample "
                         + std::to_string(next));
        if (auto shared = shared_port_note(link))
            say(console, *shared);
    }
    // A new average: the spectrum of what is measured from now.
    if (!measuring.cond)
        restart_live_spectrum(measuring.spectrum);
    measuring.awaiting_device = false;
    measuring.cond = true;
    drop_pending_input(link);
    forget_backlog(measuring.backlog);
}

void plot_stop(Measuring& measuring)
{
    measuring.cond = false;
    measuring.awaiting_device = false;
    pause_backlog_watch(measuring.backlog);
}

void stop_for_lost_device(Measuring& measuring, SerialLink& link, Console& console, double now_ms)
{
    forget_lost_device(link);
    const bool was_measuring = measuring.cond;
    // Qt's error text carries whatever errno was left by then; the hang-up
    // is what is known.
    say(console, "lost serial port " + link.settings.COMPORT_no + ": the device hung up or was unplugged ("
                     + (was_measuring ? "measuring goes on once it is back; Stop ends the wait" : "press Start to reopen it")
                     + ")");
    plot_stop(measuring);
    if (was_measuring) {
        measuring.awaiting_device = true;
        measuring.lost_ms = now_ms;
        measuring.next_try_ms = now_ms + reopen_every_ms;
    }
}

void reopen_when_back(Measuring& measuring, SerialLink& link, Console& console, SampleNumber next, double now_ms)
{
    if (!measuring.awaiting_device || measuring.cond || now_ms < measuring.next_try_ms)
        return;
    measuring.next_try_ms = now_ms + reopen_every_ms;
    if (!reopen_serial_link(link))
        return;
    measuring.awaiting_device = false;
    measuring.cond = true;
    // The average goes on, but no segment spans the time the device was away.
    break_live_segments(measuring.spectrum);
    forget_backlog(measuring.backlog);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", (now_ms - measuring.lost_ms) / 1000.0);
    say(console, "serial port " + link.settings.COMPORT_no + " is back after " + seconds
                     + " s: measuring again from sample " + std::to_string(next));
    if (auto shared = shared_port_note(link))
        say(console, *shared);
}
