#pragma once

// The x axis's ticks, chosen here rather than by the plotting library, which
// labels large numbers as "2.84602·10⁶" and lets its labels run into each
// other: whole numbers grouped in thousands, as many as fit without
// touching.

#include <string>
#include <vector>

struct AxisTick {
    double at = 0;
    std::string label;
};

// "2,846,020".
std::string grouped_digits(long long number);

// Ticks at whole numbers for the range lower .. upper drawn across width_px
// pixels, on a step of 1, 2 or 5 times a power of ten, the smallest whose
// labels, char_px a character wide, keep at least gap_px between them.
std::vector<AxisTick> number_ticks(double lower, double upper, double width_px, double char_px, double gap_px = 12);
