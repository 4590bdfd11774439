#pragma once

// The views the panels' places show, live and in review: the time view, the
// spectrum view and the spectrogram view. One struct owns them: which is
// shown, the frequency axis they share, and each view's own panels. F steps
// through view_rows in order; a new view is its own struct and file pair,
// and one row here.

#include "display/panels/plot_panels.h"
#include "display/panels/spectrogram_panels.h"
#include "display/panels/spectrum_panels.h"
#include "display/window_layout.h"

#include <string>

class QCustomPlot;
class QWidget;
struct LiveSpectrum;

struct Views {
    int shown = 0;               // the row of view_rows shown
    bool log_frequency = false;  // L: the frequency views' axis is logarithmic
    PlotPanels time;
    SpectrumPanels spectrum;
    SpectrogramPanels spectrogram;
};

// What the live views are drawn from besides the samples' page, which the
// tick paints itself.
struct LiveFeed {
    LiveSpectrum& spectrum;
};

// One view: how it is made, placed and shown, and what it draws live. Each
// function takes the views whole, so a row names only its own functions;
// the row stands beside the view's struct, in its file.
struct ViewRow {
    const char* name;       // "time", "spectrum", "spectrogram": --NAME opens in it
    const char* next_hint;  // how the texts name it where F shows it next: "F: spectrogram"
    void (*make)(Views& views, QWidget* window, double range_g);
    QCustomPlot* const* (*panels)(Views& views);
    void (*place)(Views& views, const Rect (&panel)[3]);
    void (*set_shown)(Views& views, bool shown);
    // Live: when its next frame is due (steady ms; never_due when it has
    // nothing new to draw), drawing it then, and the status's lines about it.
    double (*live_due_ms)(const Views& views, const LiveFeed& feed);
    void (*draw_live)(Views& views, LiveFeed& feed, double now_ms);
    std::string (*live_text)(const Views& views, const LiveFeed& feed);
};

inline constexpr double never_due = 1e300;

enum ViewIndex { time_view = 0, spectrum_view = 1, spectrogram_view = 2 };
// Each view's row, beside its struct; the table F steps through, in order.
extern const ViewRow time_view_row, spectrum_view_row, spectrogram_view_row;
inline constexpr int view_count = 3;
extern const ViewRow* const view_rows[view_count];

// The row of the view named so, or -1.
int view_named(const std::string& name);

// Every view's panels made in the window, the time view shown.
void make_views(Views& views, QWidget* window, double range_g);

// Shows one view and hides the others: the time view draws nothing while
// hidden, and its newest page once shown again.
void show_view(Views& views, int view);

// The view F shows after the one shown.
int next_view(const Views& views);

// Each view's panels at their places.
void place_views(Views& views, const Rect (&panel)[3]);

const ViewRow& shown_row(const Views& views);
