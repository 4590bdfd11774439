#pragma once

#include "display/page_columns.h"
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

// x moved by dx, held within the numbers' range: logs may be numbered up to
// the largest, and a view there moves without overflowing.
SampleNumber moved_by(SampleNumber x, SampleNumber dx);

// The whole run in view, as far as it is read.
ReviewView whole_run(const RunShown& shown);

// The run grown to what shown holds, the view kept where it is.
void grow_run(ReviewView& view, const RunShown& shown);

// Shows lower to upper, moved and widened as needed to lie within the run
// and span at least narrowest_view samples.
void show_range(ReviewView& view, SampleNumber lower, SampleNumber upper);

// Zooms by factor (below 1: in) about x, which stays where it is on screen.
void zoom_at(ReviewView& view, double factor, double x);

// Moves the view by dx samples.
void pan_by(ReviewView& view, SampleNumber dx);

// "samples 1 to 14,400,000 of 14,400,000"
std::string range_text(const ReviewView& view, const RunShown& shown);

// The logs, open for the values a picture needs.
struct LogFormat;

// The run's logs as opened for reading at a place, each with its form.
struct OpenLogs {
    LogFile files[3];
    const LogFormat* formats[3] = {};
};

// The lines the panels draw for the view, width pixels across: the line
// through the samples' values where a column holds at most one, else each
// column's span from its smallest to its largest value, made from the run's
// blocks and, at the edges of the view and of the blocks, the logs' values.
// Without logs, the picture is made from the blocks alone, at once (a block
// that straddles columns is drawn in each): the frame drawn while the
// values are read. A gap between stretches breaks the lines (a NaN value)
// and is marked. Columns are even in samples, or begin where edges say
// (width + 1 places in x, on a time axis).
struct ViewLines {
    std::vector<double> keys[3];
    std::vector<double> values[3];
    std::vector<ColumnSpan> spans;  // by_columns: each column's samples, as drawn
    std::vector<double> breaks;   // x of each gap in view
    bool by_columns = false;
    bool exact = true;            // from the values; false: from the blocks alone
    bool complete = true;         // false: a log changed since it was read
};
ViewLines view_lines(const RecordedRun& run, const RunShown& shown, const ReviewView& view, int width,
                     OpenLogs* logs, const std::vector<double>& edges = {});
