#pragma once

#include "display/sample_windows.h"

class QCustomPlot;
class QCPLayer;
class QWidget;

// The X, Y and Z panels, in that order, and the pacing of their painting.
struct PlotPanels {
    QCustomPlot* panel[3] = {nullptr, nullptr, nullptr};
    QCPLayer* line_layers[3] = {nullptr, nullptr, nullptr};  // each panel's line, in a buffer of its own
    double frame_ms = 1000.0 / 60;   // one refresh of the screen
    double last_frame_ms = -1e300;   // when painting was last let through
    bool unpainted = false;          // drawn since then, not yet on screen
    long frames = 0;                 // paints let through
    long full_replots = 0;           // samples that redrew the static parts too
};

// Builds the three panels in the window, each with an empty line, and draws
// each once so titles, labels and axes show before the first sample.
PlotPanels build_plot_panels(QWidget* window);

// Shows this sample's drawing: the x range on all three panels, then each
// line's data and a redraw of its panel. Titles, labels and axes only change
// with the x range, so they are drawn again only then; otherwise only the
// line is. The window shows it at the next paint_when_due.
void show_sample(PlotPanels& panels, const Drawing& drawing, const SampleWindows& windows);

// Lets the window paint what the panels drew, at most once per screen
// refresh: called on every tick, so the newest sample is on screen within
// one frame of being drawn, also after the last sample of a burst.
void paint_when_due(PlotPanels& panels, double now_ms);
