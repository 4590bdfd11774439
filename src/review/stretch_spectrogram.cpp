/*
 * Turns the segments that stretch_segments cuts into densities, as a grid of pixels or as lines of
 * text. For the grid, each row is first given a range of bins, then each segment a range of
 * columns; a cell keeps the largest density that reaches it, so the order of segments does not
 * matter. Both paths work inside the callback and reuse one density buffer for the axes in turn.
 */
#include "review/stretch_spectrogram.h"

#include "analysis/welch.h"
#include "review/exact_number.h"

#include <algorithm>
#include <cmath>

double row_hz(int r, int rows, double rate_hz, int segment, bool log_frequency)
{
    const double top = rate_hz / 2;
    if (!log_frequency)
        return top * r / rows;
    // A logarithmic scale cannot start at 0, so it starts one bin up. At 4096 Hz with segments of
    // 4096 it runs from 1 to 2048 Hz, and each of 11 rows doubles the frequency.
    const double bottom = rate_hz / segment;
    return bottom * std::pow(top / bottom, double(r) / rows);
}

long long segments_in(long long samples, int segment)
{
    // 10,000 samples in segments of 4096 give 5904 / 2048 = 2, plus 1: segments at offsets 0, 2048
    // and 4096.
    return samples < segment ? 0 : (samples - segment) / (segment / 2) + 1;
}

StretchSpectrogram stretch_spectrogram(const SpectrumRequest& request, int columns, int rows, double lower,
                                       double upper, bool log_frequency, std::atomic<long long>* progress,
                                       const std::atomic<bool>* stop)
{
    StretchSpectrogram result;
    SpectrogramGrid& grid = result.grid;
    grid.columns = std::max(columns, 1);
    grid.rows = std::max(rows, 1);
    grid.lower = lower;
    grid.upper = std::max(upper, lower + 1);
    grid.log_frequency = log_frequency;
    grid.rate_hz = request.rate_hz;
    grid.segment = request.segment;
    for (std::vector<double>& cells : grid.cells)
        cells.assign(std::size_t(grid.columns) * std::size_t(grid.rows), 0.0);
    // Each row's bins: those whose frequency falls in it, or the nearest to
    // its middle where none does (more rows than bins).
    const int bins = request.segment / 2 + 1;
    const double bin_hz = request.rate_hz / request.segment;
    std::vector<int> first_bin(std::size_t(grid.rows)), last_bin(std::size_t(grid.rows));
    for (int r = 0; r < grid.rows; ++r) {
        const double from = row_hz(r, grid.rows, request.rate_hz, request.segment, log_frequency);
        const double to = row_hz(r + 1, grid.rows, request.rate_hz, request.segment, log_frequency);
        // A bin on the border of two rows goes to the upper one; the 1e-9 keeps rounding from
        // moving it. With a segment of 16 and 4 linear rows, row 0 takes bins 0 and 1, row 1 bins
        // 2 and 3.
        int a = int(std::ceil(from / bin_hz - 1e-9)), b = int(std::ceil(to / bin_hz - 1e-9)) - 1;
        // The bin at half the rate lies on the top row's upper edge, and would otherwise fall in
        // no row.
        if (r == grid.rows - 1)
            b = bins - 1;
        if (b < a)
            a = b = int(std::lround((from + to) / 2 / bin_hz));
        first_bin[std::size_t(r)] = std::clamp(a, 0, bins - 1);
        last_bin[std::size_t(r)] = std::clamp(b, 0, bins - 1);
    }
    const double per_column = (grid.upper - grid.lower) / grid.columns;
    WelchSum welch = make_welch_sum(request.segment, request.rate_hz);
    std::vector<double> density(static_cast<std::size_t>(bins));
    const double quarter = request.segment / 4.0;
    result.read = stretch_segments(request, progress, stop, [&](SampleNumber first, const double* const values[3]) {
        // The samples a segment stands for: the middle half of it, which
        // its neighbours' middles meet.
        const double x0 = double(first - 1) + quarter, x1 = x0 + 2 * quarter;
        // With lower 0 and 1024 positions a column, a segment of 4096 from sample 1 stands for
        // 1024 to 3072, columns 1 and 2; the next one begins at column 3.
        const double c0 = std::floor((x0 - grid.lower) / per_column), c1 = std::ceil((x1 - grid.lower) / per_column) - 1;
        // Clamped before the cast: a segment far outside the grid could give a column that no int
        // holds.
        const int from_column = int(std::clamp(c0, 0.0, double(grid.columns - 1)));
        const int to_column = int(std::clamp(std::max(c0, c1), 0.0, double(grid.columns - 1)));
        // A segment wholly outside the grid is neither counted nor has its densities worked out.
        if (c1 < 0 || c0 >= grid.columns)
            return;
        ++grid.segments;
        for (int axis = 0; axis < 3; ++axis) {
            segment_density(welch, values[axis], density);
            for (int r = 0; r < grid.rows; ++r) {
                double top = 0;
                for (int k = first_bin[std::size_t(r)]; k <= last_bin[std::size_t(r)]; ++k)
                    top = std::max(top, density[std::size_t(k)]);
                grid.largest = std::max(grid.largest, top);
                double* row = grid.cells[axis].data() + std::size_t(r) * std::size_t(grid.columns);
                for (int c = from_column; c <= to_column; ++c)
                    row[c] = std::max(row[c], top);
            }
        }
    });
    return result;
}

SegmentsRead write_spectrogram_text(const SpectrumRequest& request, std::FILE* out)
{
    const int bins = request.segment / 2 + 1;
    std::string text = "first_sample\taxis";
    for (int k = 0; k < bins; ++k) {
        text += '\t';
        append_exact(text, double(k) * request.rate_hz / request.segment);
    }
    text += '\n';
    WelchSum welch = make_welch_sum(request.segment, request.rate_hz);
    std::vector<double> density(static_cast<std::size_t>(bins));
    bool wrote = true;
    SegmentsRead read = stretch_segments(request, nullptr, nullptr, [&](SampleNumber first, const double* const values[3]) {
        for (int axis = 0; axis < 3; ++axis) {
            segment_density(welch, values[axis], density);
            text += std::to_string(first);
            text += axis == 0 ? "\tx" : axis == 1 ? "\ty" : "\tz";
            for (double d : density) {
                text += '\t';
                append_exact(text, d);
            }
            text += '\n';
        }
        // Lines gather to about a megabyte before a write; the rest goes out after the last
        // segment.
        if (text.size() >= (1 << 20) && wrote) {
            wrote = std::fwrite(text.data(), 1, text.size(), out) == text.size();
            text.clear();
        }
    });
    if (wrote)
        std::fwrite(text.data(), 1, text.size(), out);
    return read;
}
