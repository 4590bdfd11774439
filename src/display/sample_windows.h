#pragma once

#include "sample.h"

#include <vector>

inline constexpr int window_length = 100;
inline constexpr SampleNumber page_width = 100;

// The most recent samples of the run and the x page they are shown on.
struct SampleWindows {
    std::vector<double> data1;  // X, oldest first, at most window_length values
    std::vector<double> data2;  // Y
    std::vector<double> data3;  // Z
    SampleNumber plotno = 0;       // samples taken so far
    SampleNumber x_1 = 0;          // lower bound of the current x page
    SampleNumber x = page_width;   // upper bound of the current x page
    SampleNumber lowerrange = 0;   // x value of the oldest value held
};

// What one sample's drawing shows: the x range, and the x values
// lowerrange .. plotno - 1 of the values held.
struct Drawing {
    SampleNumber x_lower = 0;
    SampleNumber x_upper = 0;
    SampleNumber first_x = 0;
    SampleNumber count = 0;
};

// Takes one sample into the windows, counts it and moves the page on when
// the next point would fall past its right edge.
Drawing add_sample(SampleWindows& windows, const Sample& sample);
