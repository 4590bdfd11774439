#pragma once

// What the picture holds under the pointer: the samples of its pixel column
// and each axis's values drawn there, read from the lines as drawn.

#include "display/page_columns.h"
#include "review/review_view.h"
#include "review/sample_times.h"

#include <string>

struct PointerReading {
    bool any = false;                 // the column holds samples (not a gap)
    SampleNumber first = 0, last = 0; // their numbers
    double low[3] = {0, 0, 0};        // each axis's smallest and largest there
    double high[3] = {0, 0, 0};
};

// The column under x of lines drawn width pixels across the view; where a
// column holds less than a sample, the sample nearest x.
PointerReading reading_at(const ViewLines& lines, const ReviewView& view, int width, double x);

// The samples of the drawn pixel column `column` of lines drawn by
// columns, width of them, as they were drawn there (nothing in a pause or
// a gap); the last column's with the right edge's own.
PointerReading reading_of_column(const ViewLines& lines, int width, int column);

// The same of a page kept as pixel columns: the samples of every kept
// column that meets the pointer's, and so at least those of the one under x.
PointerReading reading_of_columns(const std::vector<ColumnSpan>& spans, const ReviewView& view, int width, double x);

// "sample 1,234 at 0:00:00.308: X 0.5, Y -0.25, Z 1"; a column of many,
// "samples 1,201 to 1,260 at ...: X -0.2 to 0.5, ..."; without times, no "at".
std::string reading_text(const PointerReading& reading, const SampleTimes& times);
