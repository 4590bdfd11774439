#pragma once

// A held live picture moved about as a recorded run is: the wheel zooms
// about the pointer, dragging moves, and the pointer reads the samples
// under it, all within the page that was held.

#include "display/page_columns.h"
#include "review/review_view.h"
#include "review/sample_times.h"
#include "run_files/time_events.h"

#include <vector>

class QCPItemStraightLine;
class QLabel;
class QWidget;
struct PlotPanels;
struct SampleWindows;

struct HeldPage {
    ReviewView view;                // the page as held, and the part of it shown
    ViewLines lines;                // its values as drawn, on a page drawn by values
    std::vector<ColumnSpan> spans;  // its columns, on a page drawn by columns
    bool by_columns = false;
    SampleTimes times;              // the run's samples' times so far
    // A drag: where it began, and the view then.
    bool dragging = false;
    double drag_pixel = 0;
    ReviewView drag_view;
    QLabel* pointer = nullptr;      // what the picture holds under the pointer
    QCPItemStraightLine* cursor[3] = {nullptr, nullptr, nullptr};
};

// The reading's line below the panels and the pointer's line on each,
// hidden until a picture is held.
void build_held_page(HeldPage& held, QWidget* window, const PlotPanels& panels);

// The picture is held: what it shows is kept to be moved about and read,
// with the times the run's time file has been told so far.
void take_held_page(HeldPage& held, PlotPanels& panels, const SampleWindows& windows,
                    const std::vector<TimeEvent>& events);

// Following again: the pointer's line and reading go.
void leave_held_page(HeldPage& held, PlotPanels& panels);

// The wheel's steps at x (positive zoom in), a drag begun, moved to a
// pixel, and the pointer at x.
void zoom_held_page(HeldPage& held, PlotPanels& panels, double steps, double x);
void begin_held_drag(HeldPage& held, double pixel);
void drag_held_page(HeldPage& held, PlotPanels& panels, double pixel);
void point_at_held_page(HeldPage& held, PlotPanels& panels, double x);
