#pragma once

struct Run;

// The tick: while measuring, takes at most one line from the port and turns
// it into one sample that is echoed, recorded and drawn; always re-arms itself.
void plot_data(Run& run);

// Start button: measuring on, backlog dropped; reopens a lost port first.
void plot_start(Run& run);

// Stop button: measuring off, nothing else.
void plot_stop(Run& run);

// Creates the single-shot tick timer and arms the first tick.
void start_ticking(Run& run);
