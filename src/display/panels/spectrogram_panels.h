#pragma once

// The spectrogram view: three panels in the places of the X, Y and Z
// panels, each its axis's spectrogram, the sample positions across (as the
// time view's, moved and zoomed alike) and frequency up, each pixel the
// largest density that falls in it, in dB re 1 g²/Hz on a colour map dark
// for little power and light for much (readable in grey), its scale beside
// the panel and fixed for the run: from the sensor's noise floor to the
// run's largest value (the largest seen, until the run's is known), in
// whole decibels.

#include "display/window_layout.h"

#include <string>
#include <vector>

class QCPColorMap;
class QCPColorScale;
class QCustomPlot;
class QWidget;
struct SpectrogramGrid;

// The ADXL357's noise density squared, in dB re 1 g²/Hz, rounded down: the
// colour scale's foot.
double noise_floor_db();

struct SpectrogramPanels {
    QCustomPlot* panel[3] = {nullptr, nullptr, nullptr};
    QCPColorMap* map[3] = {nullptr, nullptr, nullptr};
    QCPColorScale* scale[3] = {nullptr, nullptr, nullptr};
    int columns = 0, rows = 0;   // a panel's plotting area, in pixels
    bool scale_set = false;
    double low_db = 0, high_db = 0;
    double last_frame_ms = -1e300;  // when a live spectrogram was last drawn
    long frames = 0;
};

// Built hidden.
SpectrogramPanels build_spectrogram_panels(QWidget* window);

// The x axis's label and each panel's title for what lies across:
// "sample", "time (h:mm:ss)", or live "seconds before now".
void label_spectrogram_across(SpectrogramPanels& spectrogram, const std::string& across);

// The grid's cells drawn across its own sample positions; the x axes show
// lower to upper (a grid worked out for another stretch is drawn where its
// samples are until the one for this stretch comes).
void show_grid(SpectrogramPanels& spectrogram, const SpectrogramGrid& grid);

// The scale for a run whose largest density is `largest` (g²/Hz): from the
// noise floor to it, in whole decibels.
void set_spectrogram_scale(SpectrogramPanels& spectrogram, double largest);

// Moves the x axes to lower .. upper, the grid drawn staying where it is.
void show_spectrogram_range(SpectrogramPanels& spectrogram, double lower, double upper);
