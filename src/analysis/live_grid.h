#pragma once

// The live spectrogram: the last seconds' segments as a grid of the panel's
// pixels, the newest at the right edge, older ones moving left as samples
// come. A column stands for a slice of time; each cell holds the largest
// density (at a rate of 1, scaled when drawn) of the segments that ended in
// its slice and the bins of its row. Kept as a ring of columns, so time
// moving on costs clearing a column, not moving the grid.

#include "analysis/spectrogram_grid.h"

#include <vector>

struct LiveGrid {
    SpectrogramGrid rows_of;        // the rows' bins, and no cells
    int columns = 0;                // 0: no grid is kept
    double column_ms = 0;           // the time a column stands for
    long long newest = -1;          // the newest column's slice, counted from time 0; -1 none
    std::vector<double> cells[3];   // ring of columns: slice % columns, row-major as SpectrogramGrid
    bool changed = false;           // a segment came since last drawn
    double largest = 0;             // at a rate of 1
    double last_ms = -1;            // when the segment before came; -1 none
    double hop_ms = 0;              // the time between two segments, once known
};

// A grid of `columns` across `seconds` and `rows` up, for segments of
// `segment` samples; its rows do not depend on the rate.
LiveGrid make_live_grid(int columns, int rows, double seconds, int segment, bool log_frequency);

// A segment's densities (at a rate of 1), which ended at now_ms: drawn
// into every column of the time since the segment before (its new samples,
// half of it), so the grid fills whatever a column's share of a segment.
// After a pause, across the time between two segments before it.
void add_to_live_grid(LiveGrid& grid, const std::vector<double> density[3], double now_ms);

// The grid as a spectrogram at the rate, from `seconds` before its newest
// slice (lower) to it (upper, 0), in seconds.
SpectrogramGrid live_grid_picture(const LiveGrid& grid, double rate_hz);
