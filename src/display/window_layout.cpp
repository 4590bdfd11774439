/*
 * Computes pixel rectangles for the main window's widgets and a frame time that grows with the
 * panels. It is plain arithmetic on sizes and touches no widget.
 */
#include "display/window_layout.h"

#include <algorithm>
#include <cmath>

WindowLayout layout_window(Size window, Size start_hint, Size stop_hint)
{
    // A smaller window is laid out as 900 by 600, which keeps the panel sizes from shrinking to
    // nothing.
    const int width = std::max(window.width, default_window_size.width);
    const int height = std::max(window.height, default_window_size.height);
    // The two columns of panels share what the margins leave (60 at the
    // right, where the notes' long lines run on), as do the two rows (the
    // lines and buttons take the bottom 160).
    const int panel_width = (width - 100) / 2;
    const int panel_height = (height - 160) / 2;
    // At 900 by 600 the panels are 400 by 220, right_column is 440, second_row 240 and
    // below_panels 460.
    const int right_column = 10 + panel_width + 30;
    const int second_row = 10 + panel_height + 10;
    const int below_panels = second_row + panel_height;
    WindowLayout layout;
    layout.panel[0] = {10, 10, panel_width, panel_height};
    layout.panel[1] = {10, second_row, panel_width, panel_height};
    layout.panel[2] = {right_column, 10, panel_width, panel_height};
    layout.status = {right_column + 10, second_row + 10, panel_width - 10, panel_height - 20};
    layout.held_line = {10, below_panels + 6, width - 20, 22};
    layout.start = {50, height - 100, start_hint.width, start_hint.height};
    layout.stop = {50 + start_hint.width + width - 450, height - 100, stop_hint.width, stop_hint.height};
    const int line_width = width - 70;
    // These review lines overlap held_line, which is for the live window.
    layout.scroll = {10, below_panels + 10, line_width, 18};
    layout.range_line = {10, below_panels + 35, line_width, 22};
    layout.progress = {10, below_panels + 65, line_width, 22};
    layout.pointer_line = {10, below_panels + 95, line_width, 22};
    return layout;
}

double frame_ms_for(double default_frame_ms, const Rect& panel)
{
    // Four times the default area gives a frame about 1.41 times as long; smaller panels keep the
    // default.
    const double area = double(panel.width) * double(panel.height) / (400.0 * 220.0);
    return default_frame_ms * std::pow(std::max(area, 1.0), 0.25);
}
