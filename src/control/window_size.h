#pragma once

// The live window's widgets at their places for its size, and following it
// when it may be resized (--size): the panels share the room, the page is
// drawn for the panels' new width with every sample still on it, the
// frequency views drawn again; measuring, the echo and the logs never
// notice.

struct Run;

void lay_out_live_window(Run& run);

// Lays the window out again after each change of its size.
void follow_window_size(Run& run);
