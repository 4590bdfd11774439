#pragma once

// A spectrogram as a grid of pixels: sample positions across, frequency
// up, each cell the largest density (g²/Hz) of the segments and bins that
// fall in it (not a sample of them, not their mean), so a burst of a tenth
// of a second shows at any zoom; where a segment is wider than a column, it
// fills every column it stands for.

#include <vector>

struct SpectrogramGrid {
    int columns = 0, rows = 0;
    double lower = 0, upper = 0;    // the sample positions across (x = n - 1 for sample n)
    bool log_frequency = false;     // rows from a bin's width up, logarithmically; else from 0
    double rate_hz = 0;
    int segment = 0;
    std::vector<double> cells[3];   // column + row · columns; 0 where no segment falls
    long long segments = 0;
    double largest = 0;             // of every cell, g²/Hz
    std::vector<int> first_bin, last_bin;  // each row's bins
};

SpectrogramGrid make_spectrogram_grid(int columns, int rows, double lower, double upper, double rate_hz, int segment,
                                      bool log_frequency);

// The sample positions a column stands for.
inline double per_column(const SpectrogramGrid& grid)
{
    return (grid.upper - grid.lower) / grid.columns;
}

// The frequency at the bottom of row r of `rows` (r = rows: the top).
double row_hz(int r, int rows, double rate_hz, int segment, bool log_frequency);

// The largest of a density's bins that fall in row r.
double row_largest(const SpectrogramGrid& grid, const std::vector<double>& density, int r);

// A segment's density of each axis, standing for sample positions x0 to x1
// (the middle half of it, which its neighbours' middles meet). False if it
// falls outside the grid.
bool add_to_grid(SpectrogramGrid& grid, double x0, double x1, const std::vector<double> density[3]);
