#include "review/review_view.h"

#include "display/axis_ticks.h"
#include "display/page_columns.h"
#include "run_files/log_formats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

// A view reaches one sample past its upper edge: that one must be a number.
constexpr SampleNumber highest_upper = std::numeric_limits<SampleNumber>::max() - 1;

SampleNumber run_span(const ReviewView& view)
{
    return std::max<SampleNumber>(view.last_x - view.first_x, narrowest_view);
}

// One picture in the making: a stretch at a time into columns, or as the
// line through its values.
struct Frame {
    const RecordedRun& run;
    OpenLogs* logs;
    const Stretch* stretch = nullptr;
    bool final = true;        // the stretch is read to its end
    SampleNumber base = 0;    // x of the stretch's first sample
    SampleNumber count = 0;   // its samples that may be drawn
    PageColumns columns;
};

// Values of x0 .. x1 (inclusive) of the frame's stretch, read from the logs.
bool read_samples(Frame& frame, SampleNumber x0, SampleNumber x1, std::vector<double> (&values)[3])
{
    const SampleNumber smallest = frame.run.block_size[0];
    const SampleNumber first = x0 + 1;
    const std::size_t block = frame.stretch->block[0] + std::size_t((x0 - frame.base) / smallest);
    const BlockPlace& place = at(frame.run.places, block);
    for (int axis = 0; axis < 3; ++axis) {
        LogFile& file = frame.logs->files[axis];
        const LogFormat*& format = frame.logs->formats[axis];
        if (!file) {
            int error = 0;
            format = &format_of_log(frame.run.paths[axis].c_str());
            file.reset(format->open(frame.run.paths[axis].c_str(), error));
        }
        if (!file || !format->read_at(file.get(), place.offset[axis], first, x1 - x0 + 1, values[axis]))
            return false;
    }
    return true;
}

bool add_samples(Frame& frame, SampleNumber x0, SampleNumber x1)
{
    if (x1 < x0)
        return true;
    std::vector<double> values[3];
    if (!read_samples(frame, x0, x1, values))
        return false;
    for (SampleNumber x = x0; x <= x1; ++x) {
        const std::size_t i = std::size_t(x - x0);
        const double one[3] = {values[0][i], values[1][i], values[2][i]};
        add_span(frame.columns, column_of(frame.columns, x), x, x, one, one);
    }
    return true;
}

// A block of samples x .. last drawn in every column it falls into.
void add_block(Frame& frame, const BlockSpan& span, SampleNumber x, SampleNumber last)
{
    const int to = column_of(frame.columns, last);
    for (int column = column_of(frame.columns, x); column <= to; ++column)
        add_span(frame.columns, column, std::max(x, frame.columns.start), last, span.low, span.high);
}

// The smallest blocks holding x0 .. x1, drawn from the summary where their
// values are not read: what lies outside x0 .. x1 is drawn with them.
void add_smallest(Frame& frame, SampleNumber x0, SampleNumber x1)
{
    const SampleNumber smallest = frame.run.block_size[0];
    // Counted from the stretch's start: its numbers may reach the largest.
    for (SampleNumber x = x0 - frame.base; x <= x1 - frame.base;) {
        const SampleNumber k = x / smallest;
        const SampleNumber last = std::min(k * smallest + smallest - 1, x1 - frame.base);
        add_block(frame, at(frame.run.blocks[0], frame.stretch->block[0] + std::size_t(k)), frame.base + x,
                  frame.base + last);
        x = last + 1;
    }
}

bool add_values(Frame& frame, SampleNumber x0, SampleNumber x1)
{
    if (x1 < x0)
        return true;
    if (frame.logs)
        return add_samples(frame, x0, x1);
    add_smallest(frame, x0, x1);
    return true;
}

// Samples x0 .. x1 of the stretch into the columns: the values up to the
// first and from the last boundary of the smallest blocks; between them, at
// each place the largest block that starts there, ends by x1 and lies
// within one column; the values of a smallest block that straddles two.
// Places are counted from the stretch's start, which keeps them far from
// the largest number.
bool add_blocks(Frame& frame, SampleNumber x0, SampleNumber x1)
{
    const RecordedRun& run = frame.run;
    const SampleNumber base = frame.base;
    const SampleNumber smallest = run.block_size[0];
    const SampleNumber from = x0 - base, to = x1 - base;
    const SampleNumber start = (from + smallest - 1) / smallest * smallest;
    // Past the last whole block; a final stretch's last block is whole as it is.
    SampleNumber end = (to + 1) / smallest * smallest;
    if (frame.final && to + 1 == frame.count)
        end = to + 1;
    if (start >= end)
        return add_values(frame, x0, x1);
    if (!add_values(frame, x0, base + start - 1))
        return false;
    for (SampleNumber at_i = start; at_i < end;) {
        for (int level = block_levels - 1; level >= 0; --level) {
            const SampleNumber size = run.block_size[level];
            const SampleNumber last = std::min(at_i + size - 1, frame.count - 1);
            const bool whole = at_i + size - 1 < end || (level == 0 && last < end);
            if (at_i % size != 0 || !whole)
                continue;
            const int column = column_of(frame.columns, base + at_i);
            const BlockSpan& span = at(run.blocks[level], frame.stretch->block[level] + std::size_t(at_i / size));
            if (column != column_of(frame.columns, base + last)) {
                if (level > 0)
                    continue;
                if (frame.logs) {
                    if (!add_samples(frame, base + at_i, base + last))
                        return false;
                } else {
                    add_block(frame, span, base + at_i, base + last);
                }
            } else {
                add_span(frame.columns, column, base + at_i, base + last, span.low, span.high);
            }
            at_i = last + 1;
            break;
        }
    }
    return add_values(frame, base + end, x1);
}

void append(ViewLines& lines, int axis, const std::vector<double>& keys, const std::vector<double>& values)
{
    std::vector<double>& k = lines.keys[axis];
    std::vector<double>& v = lines.values[axis];
    if (!k.empty() && !keys.empty()) {
        k.push_back((k.back() + keys.front()) / 2);
        v.push_back(no_value);
    }
    k.insert(k.end(), keys.begin(), keys.end());
    v.insert(v.end(), values.begin(), values.end());
}

// The stretch's samples x0 .. x1 (one past the view's edges where it holds
// them) into the lines.
bool draw_stretch(Frame& frame, ViewLines& lines, const ReviewView& view, SampleNumber x0, SampleNumber x1)
{
    if (!lines.by_columns) {
        std::vector<double> keys[3], values[3];
        if (frame.logs) {
            if (!read_samples(frame, x0, x1, values))
                return false;
            for (int axis = 0; axis < 3; ++axis)
                for (SampleNumber x = x0; x <= x1; ++x)
                    keys[axis].push_back(double(x));
        } else {
            const SampleNumber smallest = frame.run.block_size[0];
            for (SampleNumber x = x0 - frame.base; x <= x1 - frame.base;) {
                const SampleNumber k = x / smallest;
                const SampleNumber last = std::min(k * smallest + smallest - 1, x1 - frame.base);
                const BlockSpan& span = at(frame.run.blocks[0], frame.stretch->block[0] + std::size_t(k));
                for (int axis = 0; axis < 3; ++axis) {
                    keys[axis].insert(keys[axis].end(), {double(frame.base + x), double(frame.base + last)});
                    values[axis].insert(values[axis].end(), {span.low[axis], span.high[axis]});
                }
                x = last + 1;
            }
        }
        for (int axis = 0; axis < 3; ++axis)
            append(lines, axis, keys[axis], values[axis]);
        return true;
    }
    PageColumns& columns = frame.columns;
    start_page(columns, view.lower);
    if (x0 < view.lower && frame.logs) {
        std::vector<double> before[3];
        if (!read_samples(frame, x0, x0, before))
            return false;
        columns.has_before = true;
        columns.before_x = x0;
        columns.before = Sample{before[0][0], before[1][0], before[2][0]};
    }
    const SampleNumber from = std::max(x0, view.lower);
    const SampleNumber to = std::min(x1, view.upper);
    const SampleNumber page = view.upper - view.lower;
    // Blocks where a column holds at least two of the smallest: at most one
    // a column straddles two, and its values are read.
    const bool blocks = !frame.logs || double(page) / columns.width >= 2.0 * double(frame.run.block_size[0]);
    if (from <= to && !(blocks ? add_blocks(frame, from, to) : add_samples(frame, from, to)))
        return false;
    std::vector<double> after[3];
    const bool has_after = x1 > to && frame.logs;
    if (has_after && !read_samples(frame, x1, x1, after))
        return false;
    lines.spans.insert(lines.spans.end(), columns.spans.begin(), columns.spans.end());
    std::vector<double> keys, values;
    for (int axis = 0; axis < 3; ++axis) {
        column_points(columns, axis, keys, values);
        // The sample just past the view, whose line leaves it at the right edge.
        if (has_after) {
            keys.push_back(double(x1));
            values.push_back(after[axis][0]);
        }
        append(lines, axis, keys, values);
    }
    return true;
}

// The first stretch that ends at or after x.
std::size_t stretch_at(const RecordedRun& run, const RunShown& shown, SampleNumber x)
{
    std::size_t low = 0, high = shown.stretches;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const Stretch& s = at(run.stretches, middle);
        if (s.first - 1 + stretch_count(run, shown, middle) - 1 < x)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

}

SampleNumber moved_by(SampleNumber x, SampleNumber dx)
{
    SampleNumber out = 0;
    if (__builtin_add_overflow(x, dx, &out))
        return dx > 0 ? std::numeric_limits<SampleNumber>::max() : std::numeric_limits<SampleNumber>::min();
    return out;
}

ReviewView whole_run(const RunShown& shown)
{
    ReviewView view;
    view.first_x = shown.first - 1;
    view.last_x = shown.count > 0 ? shown.last - 1 : view.first_x;
    view.lower = view.first_x;
    view.upper = std::min(moved_by(view.first_x, run_span(view)), highest_upper);
    return view;
}

void grow_run(ReviewView& view, const RunShown& shown)
{
    const ReviewView whole = whole_run(shown);
    view.first_x = whole.first_x;
    view.last_x = whole.last_x;
    show_range(view, view.lower, view.upper);
}

void show_range(ReviewView& view, SampleNumber lower, SampleNumber upper)
{
    const SampleNumber whole = run_span(view);
    SampleNumber asked = 0;
    if (__builtin_sub_overflow(upper, lower, &asked))
        asked = upper > lower ? whole : narrowest_view;
    const SampleNumber span = std::clamp(asked, narrowest_view, whole);
    lower = std::max(view.first_x, std::min(lower, moved_by(view.first_x, whole - span)));
    view.lower = lower;
    view.upper = std::min(moved_by(lower, span), highest_upper);
}

void zoom_at(ReviewView& view, double factor, double x)
{
    const double span = double(view.upper - view.lower);
    const double wanted = std::max(double(narrowest_view), span * factor);
    const double at_x = std::clamp((x - double(view.lower)) / span, 0.0, 1.0);
    const double lower = x - at_x * wanted;
    show_range(view, SampleNumber(std::llround(lower)), SampleNumber(std::llround(lower + wanted)));
}

void pan_by(ReviewView& view, SampleNumber dx)
{
    show_range(view, moved_by(view.lower, dx), moved_by(view.upper, dx));
}

std::string range_text(const ReviewView& view, const RunShown& shown)
{
    if (shown.count == 0)
        return "no samples";
    const SampleNumber first = std::max(view.lower, view.first_x) + 1;
    const SampleNumber last = std::min(view.upper, view.last_x) + 1;
    return "samples " + grouped_digits(first) + " to " + grouped_digits(last) + " of " + grouped_digits(shown.count);
}

ViewLines view_lines(const RecordedRun& run, const RunShown& shown, const ReviewView& view, int width,
                     OpenLogs* logs, const std::vector<double>& edges)
{
    ViewLines lines;
    lines.exact = logs != nullptr;
    if (shown.count == 0 || width <= 0)
        return lines;
    // One sample past each edge, for the line that enters and leaves the view.
    const SampleNumber x0 = std::max(view.first_x, view.lower - 1);
    const SampleNumber x1 = std::min(view.last_x, view.upper + 1);
    const SampleNumber page = view.upper - view.lower;
    lines.by_columns = page > width;
    Frame frame{run, logs, nullptr, true, 0, 0, make_page_columns(page, width)};
    if (edges.size() == std::size_t(width) + 1)
        frame.columns.edges = edges;
    for (std::size_t i = stretch_at(run, shown, x0); i < shown.stretches; ++i) {
        const Stretch& stretch = at(run.stretches, i);
        const SampleNumber start = stretch.first - 1;
        if (i > 0) {
            // The gap before it, where it reaches into the view.
            const Stretch& before = at(run.stretches, i - 1);
            const SampleNumber gap_from = std::max(before.first - 1 + before.count, view.lower);
            const SampleNumber gap_to = std::min(start - 1, view.upper);
            if (gap_from <= gap_to)
                lines.breaks.push_back(double(gap_from) + double(gap_to - gap_from) / 2);  // no overflow near the largest number
        }
        if (start > x1)
            break;
        frame.stretch = &stretch;
        frame.base = start;
        frame.count = stretch_count(run, shown, i);
        frame.final = i + 1 < shown.stretches || shown.done;
        if (!draw_stretch(frame, lines, view, std::max(x0, start), std::min(x1, start + frame.count - 1))) {
            lines.complete = false;
            return lines;
        }
    }
    return lines;
}
