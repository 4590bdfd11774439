#pragma once

#include "acquisition/port_settings.h"
#include "display/plot_panels.h"

struct Run;

// The start-up steps after the dialogue: panels, window on screen, buttons,
// port opened and flushed, logs emptied, first tick armed. False if the port
// will not open (the reason is already on the console's messages); the logs
// are then as they were. The panels show -range_g to range_g.
bool bring_up(Run& run, const PortSettings& settings, double range_g = plot_range_g, SampleNumber page = page_width);

// One tick, then the next one armed: at once for lines a tick left on its
// budget, after poll_interval_ms while the device streams, when the next
// frame is due if the window has samples to show. A quiet device wakes the
// loop when it sends; quiet_tick_ms ticks come whatever happens.
void run_tick(Run& run);

// Makes the tick's timers, as children of the window, and starts the quiet
// tick; the port must exist.
void start_ticking(Run& run);

// The Start and Stop buttons placed and wired to plot_start and plot_stop.
// Stop is placed from Start's settled size: process events in between.
void add_start_button(Run& run);
void add_stop_button(Run& run);
