#pragma once

#include "display/page_columns.h"
#include "sample.h"

#include <vector>

// Samples per page, and so the windows' length, unless the user asks for
// another; a page from smallest_page to largest_page samples may be asked for.
inline constexpr SampleNumber page_width = 100;
inline constexpr SampleNumber smallest_page = 10;
inline constexpr SampleNumber largest_page = 10'000'000;

// The most recent samples of the run and the x page they are shown on. A
// page with more samples than the panels have pixel columns keeps no values
// in the windows: its columns hold what drawing it needs.
struct SampleWindows {
    std::vector<double> data1;  // X, oldest first, at most page values
    std::vector<double> data2;  // Y
    std::vector<double> data3;  // Z
    SampleNumber plotno = 0;       // samples taken so far
    SampleNumber x_1 = 0;          // lower bound of the current x page
    SampleNumber x = page_width;   // upper bound of the current x page
    SampleNumber lowerrange = 0;   // x value of the oldest value held
    SampleNumber page = page_width;  // samples per page and values per window
    bool by_columns = false;       // the page is kept in columns, not values
    PageColumns columns;           // the drawn page's columns, when by_columns
    Sample newest;                 // the last sample taken, when by_columns
    Sample before_newest;          // the one before it
};

// Windows for pages of the given length, drawn on panels that are width
// pixels across: by columns when the page holds more samples than that.
SampleWindows make_sample_windows(SampleNumber page, int width);

// The panels are now width pixels across: a page kept in columns is kept
// in that many from now on, what it holds so far merged into them; a page
// kept in values is drawn as it is at any width.
void set_page_width(SampleWindows& windows, int width);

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
