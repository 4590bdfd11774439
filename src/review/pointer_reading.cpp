/*
 * Finds what is drawn under the pointer and puts it into words. Given an x, column_at works out
 * the pixel column's range, and that is matched against the line's points or against kept spans;
 * given a column's index, the ordered spans are searched instead. Both span routes merge what they
 * find through take_span. A reading whose any is false carries no samples, and reading_text
 * answers it with a fixed phrase.
 */
#include "review/pointer_reading.h"

#include "display/axis_ticks.h"
#include "review/run_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string value_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The x values of the pixel column under x, from up to before to; where a
// column holds less than a sample, the sample nearest x.
struct ColumnAt {
    double per_column = 0;
    double from = 0, to = 0;
};

// Divides by width and takes the view's span as positive, so callers turn away an empty view or
// width first.
ColumnAt column_at(const ReviewView& view, int width, double x)
{
    ColumnAt at;
    at.per_column = double(view.upper - view.lower) / width;
    // At most one sample a column: from and to become the same whole x. With 100 samples over 200
    // pixels, x = 41.3 gives 41 for both.
    if (at.per_column <= 1) {
        at.from = at.to = std::round(x);
    } else {
        // Counted from the view's lower edge, not from zero. A view of 0 to 1000 over 100 pixels
        // has 10 a column, so x = 47 falls in column 4, from 40 to 50.
        const double column = std::floor((x - double(view.lower)) / at.per_column);
        at.from = double(view.lower) + column * at.per_column;
        at.to = at.from + at.per_column;
    }
    return at;
}

// Takes a kept column's samples into the reading.
void take_span(PointerReading& reading, const ColumnSpan& span)
{
    // Sample n is drawn at x = n - 1.
    reading.first = reading.any ? std::min(reading.first, span.first_x + 1) : span.first_x + 1;
    reading.last = reading.any ? std::max(reading.last, span.last_x + 1) : span.last_x + 1;
    for (int axis = 0; axis < 3; ++axis) {
        reading.low[axis] = reading.any ? std::min(reading.low[axis], span.axis[axis].low) : span.axis[axis].low;
        reading.high[axis] = reading.any ? std::max(reading.high[axis], span.axis[axis].high) : span.axis[axis].high;
    }
    // Set last: until then any tells the lines above that this is the first span, whose values
    // replace the initial zeros instead of being compared with them.
    reading.any = true;
}

}

PointerReading reading_at(const ViewLines& lines, const ReviewView& view, int width, double x)
{
    PointerReading reading;
    if (width <= 0 || view.upper <= view.lower)
        return reading;
    const auto [per_column, from, to] = column_at(view, width, x);
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<double>& keys = lines.keys[axis];
        const std::vector<double>& values = lines.values[axis];
        bool found = false;
        // The search relies on keys in ascending order; the 1e-9 keeps a key on the boundary from
        // being lost to rounding in from or to.
        for (auto at = std::lower_bound(keys.begin(), keys.end(), from - 1e-9); at != keys.end() && *at <= to + 1e-9; ++at) {
            const double value = values[std::size_t(at - keys.begin())];
            // NaN values mark gaps. A wide column leaves out its end, which belongs to the next; a
            // narrow one has from equal to to, so the same test there would drop its only sample.
            if (std::isnan(value) || (per_column > 1 && *at >= to))
                continue;
            reading.low[axis] = found ? std::min(reading.low[axis], value) : value;
            reading.high[axis] = found ? std::max(reading.high[axis], value) : value;
            found = true;
        }
        // One axis without a value empties the whole reading, including what earlier axes had put
        // in.
        if (!found)
            return PointerReading();
    }
    reading.any = true;
    // Sample n is drawn at x = n - 1: the column from .. to holds those of
    // x from its start up to before its end.
    reading.first = SampleNumber(std::ceil(from - 1e-9)) + 1;
    reading.last = per_column <= 1 ? reading.first : SampleNumber(std::ceil(to - 1e-9));
    // A column may reach past the run's end: 40 to 50 gives samples 41 to 50, but with last_x at
    // 44 the last becomes 45.
    reading.last = std::max(reading.first, std::min<SampleNumber>(reading.last, view.last_x + 1));
    return reading;
}

PointerReading reading_of_column(const ViewLines& lines, int width, int column)
{
    PointerReading reading;
    if (column < 0 || column >= width)
        return reading;
    // Spans numbered width belong to the right edge: at width 800, column 799 takes those of 799
    // and 800.
    const int last = column == width - 1 ? width : column;
    // Spans are in order of x, a column's from each stretch it holds.
    const auto first = std::lower_bound(lines.spans.begin(), lines.spans.end(), column,
                                        [](const ColumnSpan& span, int c) { return span.column < c; });
    for (auto span = first; span != lines.spans.end() && span->column <= last; ++span)
        take_span(reading, *span);
    return reading;
}

PointerReading reading_of_columns(const std::vector<ColumnSpan>& spans, const ReviewView& view, int width, double x)
{
    PointerReading reading;
    if (width <= 0 || view.upper <= view.lower)
        return reading;
    const auto [per_column, from, to] = column_at(view, width, x);
    for (const ColumnSpan& span : spans) {
        // Kept spans need not line up with the pointer's column, so overlap is enough. For 40 to
        // 50, a span of 45 to 54 is taken whole, while one starting at 50 is not.
        const bool meets = per_column <= 1 ? double(span.first_x) <= from && from <= double(span.last_x)
                                           : double(span.first_x) < to && double(span.last_x) >= from;
        if (meets)
            take_span(reading, span);
    }
    return reading;
}

std::string reading_text(const PointerReading& reading, const SampleTimes& times)
{
    if (!reading.any)
        return "no sample here";
    std::string text = reading.first == reading.last
        ? "sample " + grouped_digits(reading.first)
        : "samples " + grouped_digits(reading.first) + " to " + grouped_digits(reading.last);
    // The time is that of the first sample, even where the column holds many.
    if (times.known)
        text += " at " + duration_text(time_of(times, reading.first));
    text += ":";
    for (int axis = 0; axis < 3; ++axis) {
        text += std::string(axis ? "," : "") + " " + "XYZ"[axis] + " " + value_text(reading.low[axis]);
        if (reading.high[axis] != reading.low[axis])
            text += " to " + value_text(reading.high[axis]);
    }
    return text;
}
