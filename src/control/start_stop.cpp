#include "control/start_stop.h"

#include "acquisition/serial_link.h"
#include "control/console.h"
#include "control/measuring.h"

void plot_start(Measuring& measuring, SerialLink& link, Console& console)
{
    // Start can be pressed while start-up still handles events, before the
    // port exists; opening it then discards what waited anyway.
    if (!link.port) {
        measuring.cond = true;
        return;
    }
    if (device_loss(link).lost)
        stop_for_lost_device(measuring, link, console);
    // Pressed again while measuring (a double click): every line waiting is
    // still to be taken, and the line in flight too.
    if (measuring.cond && port_open(link))
        return;
    if (!port_open(link)) {
        if (auto failure = open_serial_link(link)) {
            say(console, *failure);
            return;
        }
    }
    measuring.cond = true;
    drop_pending_input(link);
    forget_backlog(measuring.backlog);
}

void plot_stop(Measuring& measuring)
{
    measuring.cond = false;
    pause_backlog_watch(measuring.backlog);
}

void stop_for_lost_device(Measuring& measuring, SerialLink& link, Console& console)
{
    forget_lost_device(link);
    // Qt's error text carries whatever errno was left by then; the hang-up
    // is what is known.
    say(console, "lost serial port " + link.settings.COMPORT_no + ": the device hung up or was unplugged ("
                     + (measuring.cond ? "measuring stopped; " : "") + "press Start to reopen it)");
    plot_stop(measuring);
}
