#pragma once

#include "sample.h"

#include <vector>

// One axis's share of a pixel column: the smallest and largest value that
// fell into it, with their x values.
struct AxisSpan {
    double low = 0, high = 0;
    SampleNumber low_x = 0, high_x = 0;
};

// One pixel column of a page and the samples that fell into it.
struct ColumnSpan {
    int column = 0;
    SampleNumber first_x = 0, last_x = 0;
    AxisSpan axis[3];  // X, Y, Z
};

// A page too long to draw sample by sample, held as what each of its pixel
// columns needs: each column drawn as the span from its smallest to its
// largest value, joined to its neighbours, leaves the picture a line through
// every sample leaves at that size. No value is left out, and the work per
// sample and the memory do not grow with the page.
struct PageColumns {
    int width = 0;            // pixels across the page: x_lower is column 0, x_upper column width
    SampleNumber page = 0;    // samples per page
    SampleNumber start = 0;   // x of the page's left edge
    std::vector<ColumnSpan> spans;  // the columns samples fell into, left to right
    // Where each column begins, as x (width + 1 of them, the last the
    // page's right edge), where the columns are not even in samples (on a
    // time axis, where a pause takes columns of its own); none: even.
    std::vector<double> edges;
    // The sample just left of the page, whose line enters it at the left edge.
    bool has_before = false;
    SampleNumber before_x = 0;
    Sample before;
};

PageColumns make_page_columns(SampleNumber page, int width);

// The pixel column under place, of width columns from `from` to `to`: the
// pointer's column, and with column_start the columns a time axis is cut
// into, so the column read and the column drawn are one.
int column_under(double from, double to, int width, double place);

// Where column `column` of that axis begins.
double column_start(double from, double to, int width, int column);

// The column the sample at x falls into (0 to width, the right edge's own).
int column_of(const PageColumns& columns, SampleNumber x);

// The same page's columns for panels `width` pixels across: each column
// kept merged into the new column its first sample falls in, so every
// sample's extremes stay on the page, each within a pixel of its place.
void resize_page_columns(PageColumns& columns, int width);

// Empties the columns for the page whose left edge is at start.
void start_page(PageColumns& columns, SampleNumber start);

// Takes the sample drawn at x, which lies on the columns' page.
void add_to_columns(PageColumns& columns, SampleNumber x, const Sample& sample);

// Merges samples x .. last_x, whose smallest and largest value of each axis
// are low and high, into the given column: the newest one or one right of it.
void add_span(PageColumns& columns, int column, SampleNumber x, SampleNumber last_x, const double low[3],
              const double high[3]);

// The points of the line through the columns for one axis (0 X, 1 Y, 2 Z),
// left to right, the sample left of the page first: each column's smallest
// and largest value, both at the key of the column's middle, so it is drawn
// as the span of its values, joined to its neighbours.
void column_points(const PageColumns& columns, int axis, std::vector<double>& keys, std::vector<double>& values);
