/*
 * Reduces a density to what a panel can draw and chooses the decades it is drawn over.
 * spectrum_columns walks the bins once, upwards, and gives one point for each column that holds a
 * bin; columns without one give none. widen_decades takes such amplitudes and keeps its state in
 * the caller's Decades, from one call to the next.
 */
#include "analysis/spectrum_columns.h"

#include <algorithm>
#include <cmath>

SpectrumPoints spectrum_columns(const std::vector<double>& density, double rate_hz, int columns, bool log_frequency)
{
    SpectrumPoints points;
    if (density.size() < 2 || columns < 1 || rate_hz <= 0)
        return points;
    const std::size_t last = density.size() - 1;  // half the rate
    const double bin_hz = rate_hz / 2 / double(last);
    const std::size_t first = first_shown_bin(log_frequency);
    // Each bin's column, from its place on the axis.
    const double low = log_frequency ? std::log(bin_hz) : 0.0;
    const double high = log_frequency ? std::log(rate_hz / 2) : rate_hz / 2;
    const double per_column = (high - low) / columns;
    auto column_of = [&](std::size_t k) {
        const double place = log_frequency ? std::log(double(k) * bin_hz) : double(k) * bin_hz;
        // Half the rate falls exactly on the right edge, one column too far: it is drawn in the
        // last.
        return std::min<long>(columns - 1, long((place - low) / per_column));
    };
    std::size_t k = first;
    while (k <= last) {
        const long column = column_of(k);
        std::size_t top = k;
        // Columns never fall as k rises, so a column's bins are consecutive.
        for (++k; k <= last && column_of(k) == column; ++k)
            if (density[k] > density[top])
                top = k;
        points.hz.push_back(double(top) * bin_hz);
        points.amplitude.push_back(std::sqrt(std::max(density[top], 0.0)));
    }
    return points;
}

void widen_decades(Decades& decades, const std::vector<double>& amplitude)
{
    double largest = 0;
    for (double a : amplitude)
        largest = std::max(largest, a);
    // Nothing above 0, or an infinite value, has no decade: the axis stays as it was.
    if (!(largest > 0) || !std::isfinite(largest))
        return;
    double smallest = largest;
    for (double a : amplitude)
        if (a >= largest * 1e-10)
            smallest = std::min(smallest, a);
    // Amplitudes from 0.002 to 0.3 give -3 and 0, an axis from 0.001 to 1. Where all are 0.1 both
    // ends come to -1, and the upper is moved to 0 so the axis has a height.
    const int low = int(std::floor(std::log10(smallest)));
    const int high = std::max(int(std::ceil(std::log10(largest))), low + 1);
    if (!decades.set) {
        decades = {true, low, high};
        return;
    }
    decades.low = std::min(decades.low, low);
    decades.high = std::max(decades.high, high);
}
