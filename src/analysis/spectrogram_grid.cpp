/*
 * Turns segments' densities into pixels. make_spectrogram_grid settles once which bins each row
 * covers; add_to_grid then reduces each density to one value a row through row_largest and raises
 * the cells of the columns the segment stands for. Cells only grow, so segments may be added in
 * any order. Bins are indexed unchecked: a density must hold segment / 2 + 1 values for the grid's
 * segment.
 */
#include "analysis/spectrogram_grid.h"

#include <algorithm>
#include <cmath>

double row_hz(int r, int rows, double rate_hz, int segment, bool log_frequency)
{
    const double top = rate_hz / 2;
    if (!log_frequency)
        return top * r / rows;
    // Each row spans the same ratio of frequencies: at 4000 Hz and segments of 1000 the rows run
    // from 4 to 2000 Hz, and the middle one starts at about 89 Hz.
    const double bottom = rate_hz / segment;
    return bottom * std::pow(top / bottom, double(r) / rows);
}

SpectrogramGrid make_spectrogram_grid(int columns, int rows, double lower, double upper, double rate_hz, int segment,
                                      bool log_frequency)
{
    SpectrogramGrid grid;
    grid.columns = std::max(columns, 1);
    grid.rows = std::max(rows, 1);
    grid.lower = lower;
    // At least one position wide, so per_column is above 0 where it divides.
    grid.upper = std::max(upper, lower + 1);
    grid.log_frequency = log_frequency;
    grid.rate_hz = rate_hz;
    grid.segment = segment;
    for (std::vector<double>& cells : grid.cells)
        cells.assign(std::size_t(grid.columns) * std::size_t(grid.rows), 0.0);
    // Each row's bins: those whose frequency falls in it, or the nearest to
    // its middle where none does (more rows than bins).
    const int bins = segment / 2 + 1;
    const double bin_hz = rate_hz / segment;
    grid.first_bin.resize(std::size_t(grid.rows));
    grid.last_bin.resize(std::size_t(grid.rows));
    for (int r = 0; r < grid.rows; ++r) {
        const double from = row_hz(r, grid.rows, rate_hz, segment, log_frequency);
        const double to = row_hz(r + 1, grid.rows, rate_hz, segment, log_frequency);
        // The lower edge belongs to the row, the upper to the next: with bins 10 Hz apart, 0 to 50
        // Hz takes bins 0 to 4. The 1e-9 keeps rounding from pushing an edge past its own bin.
        int a = int(std::ceil(from / bin_hz - 1e-9)), b = int(std::ceil(to / bin_hz - 1e-9)) - 1;
        // The bin at half the rate lies on the top row's upper edge, which would leave it out.
        if (r == grid.rows - 1)
            b = bins - 1;
        if (b < a)
            a = b = int(std::lround((from + to) / 2 / bin_hz));
        grid.first_bin[std::size_t(r)] = std::clamp(a, 0, bins - 1);
        grid.last_bin[std::size_t(r)] = std::clamp(b, 0, bins - 1);
    }
    return grid;
}

double row_largest(const SpectrogramGrid& grid, const std::vector<double>& density, int r)
{
    double top = 0;
    for (int k = grid.first_bin[std::size_t(r)]; k <= grid.last_bin[std::size_t(r)]; ++k)
        top = std::max(top, density[std::size_t(k)]);
    return top;
}

bool add_to_grid(SpectrogramGrid& grid, double x0, double x1, const std::vector<double> density[3])
{
    const double column = per_column(grid);
    // Columns 10 positions wide from 0: x 20 to 40 fills columns 2 and 3. Kept as doubles until
    // clamped, as a place far outside may not fit an int.
    const double c0 = std::floor((x0 - grid.lower) / column), c1 = std::ceil((x1 - grid.lower) / column) - 1;
    if (c1 < 0 || c0 >= grid.columns)
        return false;
    const int from_column = int(std::clamp(c0, 0.0, double(grid.columns - 1)));
    const int to_column = int(std::clamp(std::max(c0, c1), 0.0, double(grid.columns - 1)));
    ++grid.segments;
    for (int axis = 0; axis < 3; ++axis) {
        for (int r = 0; r < grid.rows; ++r) {
            const double top = row_largest(grid, density[axis], r);
            grid.largest = std::max(grid.largest, top);
            double* row = grid.cells[axis].data() + std::size_t(r) * std::size_t(grid.columns);
            for (int c = from_column; c <= to_column; ++c)
                row[c] = std::max(row[c], top);
        }
    }
    return true;
}
