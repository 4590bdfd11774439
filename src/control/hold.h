#pragma once

// Holding the picture: a click on any panel, or the space bar, holds what
// the panels show or follows the newest samples again; measuring, the echo
// and the logs go on either way. A held time view is moved about and read
// as a recorded run is.

class QCustomPlot;
struct Run;

void toggle_hold(Run& run);

// A click on the panel (let go where it was pressed) holds the picture or
// follows again; while held, a press on the time view begins a drag.
void click_to_hold(Run& run, QCustomPlot* plot);

// Every panel of every view holds on a click; the time view's panels are
// moved about and read while held; the space bar holds too.
void add_hold(Run& run);
