#pragma once

#include "display/axis_ticks.h"
#include "display/sample_windows.h"
#include "display/window_layout.h"

#include <string>

class QCPGraph;
class QCustomPlot;
class QCPLayer;
class QWidget;

// The panels' y range, fixed for the whole run: -2 g to 2 g unless the
// user asks for another (the sensor's own ranges are 10, 20 and 40 g).
inline constexpr double plot_range_g = 2.0;
inline constexpr double smallest_range_g = 0.001;
inline constexpr double largest_range_g = 1000;

// Frames come at most 30 times a second, fewer if the screen refreshes less
// often: a trace is followed no better at 60, and at a fast device's rate
// nearly every frame redraws whole panels, for the page has moved on.
inline constexpr double shortest_frame_ms = 1000.0 / 30;

// The X, Y and Z panels, in that order, and the pacing of their painting.
struct PlotPanels {
    QCustomPlot* panel[3] = {nullptr, nullptr, nullptr};
    QCPLayer* line_layers[3] = {nullptr, nullptr, nullptr};  // each panel's line, in a buffer of its own
    // Where a value leaves the y range, a mark at that edge, pointing out:
    // [axis][0] above the range, [axis][1] below it.
    QCPGraph* off_scale[3][2] = {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
    double range_g = plot_range_g;   // the y axis shows -range_g to range_g
    int columns = 0;                 // pixels across a panel's page, the same on all three
    double frame_ms = shortest_frame_ms;
    double default_frame_ms = shortest_frame_ms;  // at 400 by 220: the screen's own, at least shortest_frame_ms
    double last_frame_ms = -1e300;   // when painting was last let through
    Drawing latest;                  // the newest sample's drawing
    bool undrawn = false;            // samples taken since the lines were last drawn
    bool unpainted = false;          // taken or drawn since then, not yet on screen
    bool held = false;               // the picture is held: samples are noted, not drawn
    bool hidden = false;             // another view is shown: samples are noted, not drawn
    long frames = 0;                 // paints let through
    long full_replots = 0;           // samples that redrew the static parts too
};

// Builds the three panels in the window, each with an empty line and a y
// range of -range_g to range_g, and draws each once so titles, labels and
// axes show before the first sample.
PlotPanels build_plot_panels(QWidget* window, double range_g = plot_range_g);

// Shows this sample's drawing: the x range on all three panels, then each
// line's data, with a mark at the edge for each value off the y range, and
// a redraw of its panel. Titles, labels and axes only change
// with the x range, so they are drawn again only then; otherwise only the
// line is. The window shows it at the next paint_when_due.
void show_sample(PlotPanels& panels, const Drawing& drawing, const SampleWindows& windows);

// Shows x from lower to upper on all three panels and, on each, the line
// through the points given for it, marks at the edge for points off the y
// range; smooth: the line anti-aliased, as through a run's values. Drawn
// whole and painted at once.
void show_lines(PlotPanels& panels, double lower, double upper, const std::vector<double> keys[3],
                const std::vector<double> values[3], bool smooth);

// Notes a sample's drawing, to be drawn when the window next paints: what the
// lines show then depends only on the newest drawing and the windows, so it
// is the picture that drawing every sample in turn would leave.
void note_drawing(PlotPanels& panels, const Drawing& drawing);

// Draws the newest noted drawing and lets the window paint it, at most once
// a frame: called on every tick, and a tick comes when the next frame is due
// with samples unshown, so the newest sample is on screen within one frame,
// also after the last sample of a burst.
void paint_when_due(PlotPanels& panels, const SampleWindows& windows, double now_ms);

// Holds what the panels show while samples go on being taken, or follows the
// newest page again, drawn at the next paint_when_due.
void hold_picture(PlotPanels& panels, bool held);

// The newest page is drawn whole at the next paint_when_due (shown again,
// or at a new size), if there is one.
void draw_newest_again(PlotPanels& panels);

// A bare panel at its place in the window, titled: no legend, no top or
// right axis, painted whole by itself; its texts laid out without shaping
// (plain Latin, a large share of each redraw saved); a long title a little
// smaller.
QCustomPlot* make_panel(QWidget* window, const Rect& place, const char* title, double title_scale = 1);

// Moves a panel to its place and lays it out there at once, so its plotting
// area's size is known before it is next drawn.
void place_panel(QCustomPlot* plot, const Rect& place);


// Labels the panel's x axis for its range now: whole numbers grouped in
// thousands, as many as fit without their labels touching.
void label_x_axis(QCustomPlot* plot);

// Puts these ticks on the panel's x axis instead.
void set_x_ticks(QCustomPlot* plot, const std::vector<AxisTick>& ticks);

// How wide a digit of the x axis's labels is.
double x_label_char_px(QCustomPlot* plot);
