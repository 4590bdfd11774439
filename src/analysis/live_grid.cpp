/*
 * Keeps a scrolling spectrogram as a ring of time slices and unrolls it into an ordinary grid when
 * a picture is wanted. add_to_live_grid first clears the columns that time has moved past, then
 * writes the new segment into the slices its samples took. Cells stay at a rate of 1 until
 * live_grid_picture divides by the real rate, so a changed rate needs no rebuilding.
 */
#include "analysis/live_grid.h"

#include <algorithm>
#include <cmath>

LiveGrid make_live_grid(int columns, int rows, double seconds, int segment, bool log_frequency)
{
    LiveGrid grid;
    grid.columns = std::max(columns, 1);
    grid.column_ms = seconds * 1000 / grid.columns;
    // Any rate: the rows are shares of half the rate.
    grid.rows_of = make_spectrogram_grid(1, rows, 0, 1, 1.0, segment, log_frequency);
    // Only the row layout of this grid is used; the densities live in the ring below.
    for (std::vector<double>& cells : grid.rows_of.cells)
        cells.clear();
    for (std::vector<double>& cells : grid.cells)
        cells.assign(std::size_t(grid.columns) * std::size_t(grid.rows_of.rows), 0.0);
    return grid;
}

void add_to_live_grid(LiveGrid& grid, const std::vector<double> density[3], double now_ms)
{
    if (grid.columns == 0)
        return;
    const long long slice = (long long)std::floor(now_ms / grid.column_ms);
    const int rows = grid.rows_of.rows;
    const std::size_t columns = std::size_t(grid.columns);
    // Time moved on: the columns of the slices since are cleared, at most
    // the whole ring.
    if (grid.newest < 0 || slice - grid.newest >= grid.columns) {
        for (std::vector<double>& cells : grid.cells)
            std::fill(cells.begin(), cells.end(), 0.0);
    } else {
        // From slice 7 to 10 this clears 8, 9 and 10, which still hold values from one turn of the
        // ring ago.
        for (long long s = grid.newest + 1; s <= slice; ++s)
            for (std::vector<double>& cells : grid.cells)
                for (int r = 0; r < rows; ++r)
                    cells[std::size_t(r) * columns + std::size_t(s % grid.columns)] = 0;
    }
    grid.newest = std::max(grid.newest, slice);
    // The time the segment's new samples took: since the segment before
    // while they come one after another, else the time between two.
    const double gap_ms = grid.last_ms >= 0 ? now_ms - grid.last_ms : -1;
    // With a hop of 200 ms, a gap of up to 500 ms counts as following; a longer one is a pause and
    // leaves hop_ms as it was.
    const bool following = gap_ms >= 0 && (grid.hop_ms <= 0 || gap_ms <= 2.5 * grid.hop_ms);
    if (following)
        grid.hop_ms = gap_ms;
    grid.last_ms = now_ms;
    const double from_ms = following ? now_ms - gap_ms : now_ms - grid.hop_ms;
    // Starts one slice after the previous segment's: with 100 ms columns, a segment at 1000 after
    // a gap of 300 fills slices 8 to 10. The min ensures at least its own slice, the max at most
    // one turn of the ring.
    const long long first = std::max(slice - grid.columns + 1,
                                     std::min(slice, (long long)std::floor(from_ms / grid.column_ms) + 1));
    for (int axis = 0; axis < 3; ++axis) {
        for (int r = 0; r < rows; ++r) {
            const double top = row_largest(grid.rows_of, density[axis], r);
            for (long long s = first; s <= slice; ++s) {
                double& cell = grid.cells[axis][std::size_t(r) * columns + std::size_t(s % grid.columns)];
                cell = std::max(cell, top);
            }
            // Not lowered when columns are cleared, so it can exceed every cell left; the picture
            // finds its own maximum.
            grid.largest = std::max(grid.largest, top);
        }
    }
    grid.changed = true;
}

SpectrogramGrid live_grid_picture(const LiveGrid& grid, double rate_hz)
{
    const int rows = grid.rows_of.rows;
    const double seconds = grid.column_ms * grid.columns / 1000;
    SpectrogramGrid picture = make_spectrogram_grid(grid.columns, rows, -seconds, 0, rate_hz, grid.rows_of.segment,
                                                    grid.rows_of.log_frequency);
    if (grid.newest < 0 || rate_hz <= 0)
        return picture;
    const std::size_t columns = std::size_t(grid.columns);
    // Column c of the picture is slice newest - (columns - 1 - c).
    for (int axis = 0; axis < 3; ++axis)
        for (int c = 0; c < grid.columns; ++c) {
            const long long slice = grid.newest - (grid.columns - 1 - c);
            // Slices before time 0 never existed, and a negative remainder would index outside the
            // ring.
            if (slice < 0)
                continue;
            const std::size_t from = std::size_t(slice % grid.columns);
            for (int r = 0; r < rows; ++r) {
                const double cell = grid.cells[axis][std::size_t(r) * columns + from] / rate_hz;
                picture.cells[axis][std::size_t(r) * columns + std::size_t(c)] = cell;
                picture.largest = std::max(picture.largest, cell);
            }
        }
    picture.segments = 1;
    return picture;
}
