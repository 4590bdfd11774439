#pragma once

// A held live picture moved about as a recorded run is: the wheel zooms
// about the pointer, dragging moves, and the pointer reads the samples
// under it, all within the page that was held.

#include "display/page_columns.h"
#include "review/review_view.h"
#include "review/sample_times.h"
#include "run_files/read_back.h"
#include "run_files/time_events.h"

#include <deque>
#include <memory>
#include <vector>

class QCPItemStraightLine;
class QLabel;
class QWidget;
struct PlotPanels;
struct SampleWindows;

// Where the logs' records begin, noted as they are written: the newest
// sample all three hold whole, and each log's size up to it.
struct WrittenPlace {
    SampleNumber in_all = 0;
    long long size_at[3] = {0, 0, 0};
};

struct HeldPage {
    ReviewView view;                // the page as held, and the part of it shown
    ViewLines lines;                // its points as drawn
    std::vector<ColumnSpan> spans;  // its columns, on a page drawn by columns
    bool by_columns = false;
    // A page drawn by columns zoomed in until a column holds at most a
    // sample draws the samples themselves, read back from the logs.
    std::deque<WrittenPlace> places;    // noted as the run goes on, a few a page
    std::vector<WrittenPlace> held_places;  // those of the page held
    SampleNumber logs_hold = 0;     // the newest sample the logs hold whole
    std::shared_ptr<ReadBack> read_back = std::make_shared<ReadBack>();
    bool wants = false;             // samples wanted, not yet asked for
    SampleNumber want_from = 0, want_to = -1;  // their x
    long long asked = 0;            // the reading asked for last, and its x
    SampleNumber asked_from = 0, asked_to = -1;
    ViewLines samples;              // samples read back, x from samples_from to samples_to
    SampleNumber samples_from = 0, samples_to = -1;
    bool shows_samples = false;     // they are drawn, not the page's columns
    bool holding = false;           // a page is held
    bool pointing = false;          // the pointer reads, at pointer_x
    double pointer_x = 0;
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

// The logs hold every sample up to in_all whole, each log size_at[axis]
// bytes up to it: noted a few times a page of `page` samples, forgotten a
// page after it, for reading a held page back.
void note_log_place(HeldPage& held, SampleNumber in_all, const long long (&size_at)[3], SampleNumber page);

// A tick: samples read back are drawn, if the view still wants them, and
// those that waited for the logs are asked for once the logs hold them.
void take_held_samples(HeldPage& held, PlotPanels& panels);
