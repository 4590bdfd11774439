#pragma once

// The spectrum view: three panels in the places of the X, Y and Z panels,
// each its axis's amplitude spectral density (g/√Hz, on a logarithmic axis)
// against frequency (Hz, linear from 0 or logarithmic from a bin's width,
// to half the rate), with the sensor's own noise as grey dashes. Shown
// instead of the time view's panels, which keep their own state.

#include "analysis/spectrum_columns.h"

#include "display/window_layout.h"

#include <string>
#include <vector>

class QCPGraph;
class QCustomPlot;
class QWidget;

class QCPItemText;

struct SpectrumPanels {
    QCustomPlot* panel[3] = {nullptr, nullptr, nullptr};
    QCPGraph* density[3] = {nullptr, nullptr, nullptr};
    QCPGraph* noise[3] = {nullptr, nullptr, nullptr};
    QCPItemText* message[3] = {nullptr, nullptr, nullptr};  // in place of a spectrum that cannot be had
    Decades decades[3];
    int columns = 0;             // pixels across a panel
    double last_frame_ms = -1e300;  // when a live spectrum was last drawn
    long frames = 0;
};

// Built hidden.
SpectrumPanels build_spectrum_panels(QWidget* window);

// Each axis's density (g²/Hz a bin, bin 0 to half the rate) drawn against
// a linear or a logarithmic frequency axis; empty densities clear the panels.
void show_densities(SpectrumPanels& spectrum, const std::vector<double> density[3], double rate_hz,
                    bool log_frequency);

// Says why there is no spectrum inside each panel's area, with no axes
// around it (they would measure nothing); an empty text shows the axes again.
void show_spectrum_message(SpectrumPanels& spectrum, const std::string& text);
