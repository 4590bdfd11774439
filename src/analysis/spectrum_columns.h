#pragma once

// A density as a panel draws it: amplitude (g/√Hz, the square root of the
// density) against frequency, one point a pixel column at most. Where a
// column holds many bins it shows their largest, at that bin's frequency,
// so a narrow peak is never lost between columns. On a logarithmic axis the
// columns run from the lowest frequency a segment resolves (a bin's width)
// to half the rate, and bin 0 is not shown.

#include <cstddef>
#include <vector>

struct SpectrumPoints {
    std::vector<double> hz;
    std::vector<double> amplitude;  // g/√Hz
};

SpectrumPoints spectrum_columns(const std::vector<double>& density, double rate_hz, int columns, bool log_frequency);

// The first bin a frequency axis shows: 0, or 1 on a logarithmic one.
inline std::size_t first_shown_bin(bool log_frequency)
{
    return log_frequency ? 1 : 0;
}

// The y axis in whole decades: set from the first values it shows, then only
// widened by whole decades, never narrowed, so it does not jump from frame to
// frame. Values below a ten-thousand-millionth of the largest (rounding's
// crumbs where a signal has no noise) do not widen it.
struct Decades {
    bool set = false;
    int low = 0, high = 0;  // the axis spans 10^low to 10^high g/√Hz
};

void widen_decades(Decades& decades, const std::vector<double>& amplitude);
