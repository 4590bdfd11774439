#pragma once

struct Run;

// The tick, run every millisecond: while measuring, takes at most one line
// from the port and turns it into one sample that is echoed, recorded and
// drawn; lets the window paint what was drawn, at most once per frame.
void plot_data(Run& run);

// Start button: measuring on, backlog dropped; reopens a lost port first.
void plot_start(Run& run);

// Stop button: measuring off, nothing else.
void plot_stop(Run& run);

// Creates the tick's timer and starts it.
void start_ticking(Run& run);
