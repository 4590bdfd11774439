#include "display/page_columns.h"

#include <algorithm>
#include <cmath>

namespace {

double value_of(const Sample& sample, int axis)
{
    return axis == 0 ? sample.x : axis == 1 ? sample.y : sample.z;
}

// Points of one column, all at its key: a sample that is both of the
// column's extremes is one point (a block's extremes share the block's x,
// and are two).
struct ColumnLine {
    std::vector<double>& keys;
    std::vector<double>& values;
    SampleNumber last_x = -1;

    void add(double key, SampleNumber x, double value)
    {
        // Any x may come first: a run numbered from 0 draws its first
        // sample at -1.
        if (!values.empty() && x == last_x && value == values.back())
            return;
        keys.push_back(key);
        values.push_back(value);
        last_x = x;
    }
};

}

PageColumns make_page_columns(SampleNumber page, int width)
{
    PageColumns columns;
    columns.page = page;
    columns.width = width;
    columns.spans.reserve(static_cast<std::size_t>(width) + 1);
    return columns;
}

int column_under(double from, double to, int width, double place)
{
    if (!(to > from) || width <= 0)
        return 0;
    // A place on a column's edge, as the pixel's own edge maps to, is that
    // column's, whatever the rounding.
    const double column = std::floor((place - from) / (to - from) * width + 1e-6);
    return static_cast<int>(std::clamp(column, -1.0, static_cast<double>(width)));
}

double column_start(double from, double to, int width, int column)
{
    return column >= width ? to : from + (to - from) * column / width;
}

int column_of(const PageColumns& columns, SampleNumber x)
{
    if (!columns.edges.empty()) {
        const auto after = std::upper_bound(columns.edges.begin(), columns.edges.end(), static_cast<double>(x));
        return std::clamp(static_cast<int>(after - columns.edges.begin()) - 1, 0, columns.width);
    }
    const SampleNumber from = std::max(x, columns.start);
    // In 128 bits: a page may span nearly every number, times its width.
    return static_cast<int>(std::min<__int128>(__int128(from - columns.start) * columns.width / columns.page, columns.width));
}

void resize_page_columns(PageColumns& columns, int width)
{
    if (width == columns.width || width <= 0)
        return;
    std::vector<ColumnSpan> old = std::move(columns.spans);
    columns.width = width;
    columns.spans.clear();
    columns.spans.reserve(static_cast<std::size_t>(width) + 1);
    for (ColumnSpan& span : old) {
        span.column = static_cast<int>((span.first_x - columns.start) * width / columns.page);
        if (columns.spans.empty() || columns.spans.back().column != span.column) {
            columns.spans.push_back(span);
            continue;
        }
        ColumnSpan& into = columns.spans.back();
        into.last_x = span.last_x;
        for (int axis = 0; axis < 3; ++axis) {
            AxisSpan& s = into.axis[axis];
            const AxisSpan& from = span.axis[axis];
            if (from.low < s.low) {
                s.low = from.low;
                s.low_x = from.low_x;
            }
            if (from.high > s.high) {
                s.high = from.high;
                s.high_x = from.high_x;
            }
        }
    }
}

void start_page(PageColumns& columns, SampleNumber start)
{
    columns.start = start;
    columns.spans.clear();
    columns.has_before = false;
}

void add_to_columns(PageColumns& columns, SampleNumber x, const Sample& sample)
{
    if (x < columns.start) {
        columns.has_before = true;
        columns.before_x = x;
        columns.before = sample;
        return;
    }
    // x_upper - x_lower maps onto width pixels, as the plot maps keys.
    const int column = column_of(columns, x);
    const double values[3] = {sample.x, sample.y, sample.z};
    add_span(columns, column, x, x, values, values);
}

void add_span(PageColumns& columns, int column, SampleNumber x, SampleNumber last_x, const double low[3],
              const double high[3])
{
    if (columns.spans.empty() || columns.spans.back().column != column) {
        ColumnSpan span;
        span.column = column;
        span.first_x = x;
        span.last_x = last_x;
        for (int axis = 0; axis < 3; ++axis)
            span.axis[axis] = AxisSpan{low[axis], high[axis], x, x};
        columns.spans.push_back(span);
        return;
    }
    ColumnSpan& span = columns.spans.back();
    span.last_x = last_x;
    for (int axis = 0; axis < 3; ++axis) {
        AxisSpan& s = span.axis[axis];
        if (low[axis] < s.low) {
            s.low = low[axis];
            s.low_x = x;
        }
        if (high[axis] > s.high) {
            s.high = high[axis];
            s.high_x = x;
        }
    }
}

void column_points(const PageColumns& columns, int axis, std::vector<double>& keys, std::vector<double>& values)
{
    keys.clear();
    values.clear();
    ColumnLine line{keys, values};
    if (columns.has_before)
        line.add(static_cast<double>(columns.before_x), columns.before_x, value_of(columns.before, axis));
    const double per_column = static_cast<double>(columns.page) / columns.width;
    const double right_edge = static_cast<double>(columns.start + columns.page);
    for (const ColumnSpan& span : columns.spans) {
        // Each column is drawn down its own pixels, a quarter in: there its
        // run of whole pixels lies closest to the smoothed line through the
        // samples it holds (at the middle, a row or two off now and then).
        // The right edge's own column is the edge. The first column's own
        // pixels lie under the y axis's line: it is drawn a pixel in, where a
        // spike in it shows.
        const double in = span.column == 0 ? 1.0 : 0.25;
        const double key = columns.edges.empty() ? std::min(columns.start + (span.column + in) * per_column, right_edge)
                           : span.column >= columns.width
                               ? columns.edges.back()
                               : columns.edges[span.column] + in * (columns.edges[span.column + 1] - columns.edges[span.column]);
        const AxisSpan& s = span.axis[axis];
        // Entered at the extreme nearer where the line comes from: the join
        // covers what lies between the columns, as the line through every
        // sample does, and nothing is drawn twice.
        const bool low_nearer = values.empty() ? s.low_x <= s.high_x
                                               : std::fabs(values.back() - s.low) <= std::fabs(values.back() - s.high);
        if (low_nearer) {
            line.add(key, s.low_x, s.low);
            line.add(key, s.high_x, s.high);
        } else {
            line.add(key, s.high_x, s.high);
            line.add(key, s.low_x, s.low);
        }
    }
}
