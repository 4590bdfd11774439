#pragma once

struct Run;

// Start at 50, 500, wired to plot_start.
void place_start_button(Run& run);

// Stop 450 pixels right of the Start button's requested width, wired to
// plot_stop. Needs the Start button placed and its events processed.
void place_stop_button(Run& run);
