/*
 * Calls every view through its row in one table, so making, placing, switching and stepping need
 * no knowledge of a particular view; make_views must run before anything here touches a panel.
 */
#include "display/panels/views.h"

#include <qcustomplot.h>

// The order must match ViewIndex, whose values index this table.
const ViewRow* const view_rows[view_count] = {&time_view_row, &spectrum_view_row, &spectrogram_view_row};

int view_named(const std::string& name)
{
    for (int view = 0; view < view_count; ++view)
        if (name == view_rows[view]->name)
            return view;
    return -1;
}

void make_views(Views& views, QWidget* window, double range_g)
{
    for (int view = 0; view < view_count; ++view)
        view_rows[view]->make(views, window, range_g);
    views.shown = time_view;
}

void show_view(Views& views, int view)
{
    views.shown = view;
    for (int each = 0; each < view_count; ++each) {
        view_rows[each]->set_shown(views, each == view);
        for (int axis = 0; axis < 3; ++axis)
            view_rows[each]->panels(views)[axis]->setVisible(each == view);
    }
    for (int axis = 0; axis < 3; ++axis)
        view_rows[view]->panels(views)[axis]->raise();
}

int next_view(const Views& views)
{
    // From the last view, 2, this gives (2 + 1) % 3 = 0, the first.
    return (views.shown + 1) % view_count;
}

void place_views(Views& views, const Rect (&panel)[3])
{
    for (int view = 0; view < view_count; ++view)
        view_rows[view]->place(views, panel);
}

const ViewRow& shown_row(const Views& views)
{
    return *view_rows[views.shown];
}
