#pragma once

// The view keys live: F steps through the views, L switches the frequency
// views' axis between linear and logarithmic.

struct Run;

// The live spectrogram is kept whichever view is shown, so it has the last
// seconds to show when it is; made anew for the panels' size and axis.
void keep_live_grid(Run& run);

// Shows the view, which draws what it has at the next tick.
void switch_view(Run& run, int view);

void add_view_keys(Run& run);
