#pragma once

#include "acquisition/port_settings.h"

struct Run;

// The start-up steps after the dialogue: panels, window on screen, buttons,
// port opened and flushed, logs emptied, first tick armed. False if the port
// will not open (the reason is already on the console's messages); the logs
// are then as they were.
bool bring_up(Run& run, const PortSettings& settings);

// The Start and Stop buttons placed and wired to plot_start and plot_stop.
// Stop is placed from Start's settled size: process events in between.
void add_start_button(Run& run);
void add_stop_button(Run& run);
