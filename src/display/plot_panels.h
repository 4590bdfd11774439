#pragma once

#include "display/sample_windows.h"

class QCustomPlot;
class QWidget;

// The X, Y and Z panels, in that order.
struct PlotPanels {
    QCustomPlot* panel[3] = {nullptr, nullptr, nullptr};
};

// Builds the three panels in the window, each with an empty line, and draws
// each once so titles, labels and axes show before the first sample.
PlotPanels build_plot_panels(QWidget* window);

// Shows this sample's drawing: the x range on all three panels, then each
// line's data and a full redraw of its panel.
void show_sample(PlotPanels& panels, const Drawing& drawing, const SampleWindows& windows);
