#pragma once

// The start-up steps after the dialogue: panels, window on screen, buttons,
// port opened and flushed, logs emptied, first tick armed.

#include "acquisition/port_settings.h"
#include "display/panels/plot_panels.h"

struct Run;

// False if the port will not open (the reason is already on the console's
// messages); the logs are then as they were. The panels show -range_g to
// range_g, pages of `page` samples.
bool bring_up(Run& run, const PortSettings& settings, double range_g = plot_range_g, SampleNumber page = page_width);

// The Start and Stop buttons placed and wired to plot_start and plot_stop.
// Stop is placed from Start's settled size: process events in between.
void add_start_button(Run& run);
void add_stop_button(Run& run);
