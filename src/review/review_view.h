#pragma once

#include "review/run_reading.h"

#include <string>
#include <vector>

// The fewest samples the review window shows across.
inline constexpr SampleNumber narrowest_view = 10;

// The stretch of a recorded run the review window shows: x from lower to
// upper, whole numbers, sample n drawn at x = n - 1 as in a run.
struct ReviewView {
    SampleNumber first_x = 0;   // the run's first sample's x
    SampleNumber last_x = 0;    // its last's
    SampleNumber lower = 0;
    SampleNumber upper = narrowest_view;
};

// The whole run in view.
ReviewView whole_run(const RecordedRun& run);

// Shows lower to upper, moved and widened as needed to lie within the run
// and span at least narrowest_view samples.
void show_range(ReviewView& view, SampleNumber lower, SampleNumber upper);

// Zooms by factor (below 1: in) about x, which stays where it is on screen.
void zoom_at(ReviewView& view, double factor, double x);

// Moves the view by dx samples.
void pan_by(ReviewView& view, SampleNumber dx);

// "samples 1 to 14,400,000 of 14,400,000"
std::string range_text(const ReviewView& view, const RecordedRun& run);

// The lines the panels draw for the view, width pixels across: the line
// through the samples' values where a column holds at most one, else each
// column's span from its smallest to its largest value, made from the logs'
// blocks and, at the edges of the view and of the blocks, their values.
struct ViewLines {
    std::vector<double> keys[3];
    std::vector<double> values[3];
    bool by_columns = false;
    bool complete = true;  // false: a log changed since it was read
};
ViewLines view_lines(const RecordedRun& run, const ReviewView& view, int width);
