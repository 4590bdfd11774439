/*
 * Holds one table row of functions per view and handles all the views by walking that table, so a
 * caller needs just a view's index. make_views builds the panels and sets views.shown, which
 * next_view and shown_row then read, so it has to run before them.
 */
#include "display/views.h"

#include <qcustomplot.h>

// A view's index is its place here: time_view must stay the index of the "time" row, and next_view
// steps in this order.
const ViewRow view_rows[view_count] = {
    {"time", "time view", make_time_view, time_view_panels, place_time_view, show_time_view, time_view_due_ms,
     draw_time_view, time_view_text},
    {"spectrum", "each axis's spectrum", make_spectrum_view, spectrum_view_panels, place_spectrum_view,
     show_spectrum_view, spectrum_view_due_ms, draw_spectrum_view, spectrum_view_text},
    {"spectrogram", "spectrogram", make_spectrogram_view, spectrogram_view_panels, place_spectrogram_view,
     show_spectrogram_view, spectrogram_view_due_ms, draw_spectrogram_view, spectrogram_view_text},
};

// -1 means no row has that name, so check the result before using it as an index.
int view_named(const std::string& name)
{
    for (int view = 0; view < view_count; ++view)
        if (name == view_rows[view].name)
            return view;
    return -1;
}

void make_views(Views& views, QWidget* window, double range_g)
{
    for (int view = 0; view < view_count; ++view)
        view_rows[view].make(views, window, range_g);
    views.shown = time_view;
}

void show_view(Views& views, int view)
{
    views.shown = view;
    for (int each = 0; each < view_count; ++each) {
        view_rows[each].set_shown(views, each == view);
        for (int axis = 0; axis < 3; ++axis)
            view_rows[each].panels(views)[axis]->setVisible(each == view);
    }
    // Raised after the loop, so the chosen view's panels end up above their sibling widgets.
    for (int axis = 0; axis < 3; ++axis)
        view_rows[view].panels(views)[axis]->raise();
}

int next_view(const Views& views)
{
    return (views.shown + 1) % view_count;
}

void place_views(Views& views, const Rect (&panel)[3])
{
    for (int view = 0; view < view_count; ++view)
        view_rows[view].place(views, panel);
}

const ViewRow& shown_row(const Views& views)
{
    return view_rows[views.shown];
}
