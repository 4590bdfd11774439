#include "review/review_view.h"

#include "display/page_columns.h"

#include <algorithm>
#include <cmath>

namespace {

SampleNumber run_span(const ReviewView& view)
{
    return std::max<SampleNumber>(view.last_x - view.first_x, narrowest_view);
}

// The run's logs, open for the values one picture needs.
struct OpenLogs {
    const RecordedRun& run;
    LogFile files[3];
};

// Samples of x0 .. x1 (inclusive) of the run, read from the logs.
bool read_samples(OpenLogs& logs, SampleNumber x0, SampleNumber x1, std::vector<double> values[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        if (!logs.files[axis])
            logs.files[axis] = open_log(logs.run.logs[axis]);
        if (!read_values(logs.run.logs[axis], logs.files[axis].get(), x0 + 1, x1 - x0 + 1, values[axis]))
            return false;
    }
    return true;
}

int column_of(const PageColumns& columns, SampleNumber x)
{
    const SampleNumber from = std::max(x, columns.start);
    return int(std::min<SampleNumber>((from - columns.start) * columns.width / columns.page, columns.width));
}

bool add_samples(OpenLogs& logs, PageColumns& columns, SampleNumber x0, SampleNumber x1)
{
    if (x1 < x0)
        return true;
    std::vector<double> values[3];
    if (!read_samples(logs, x0, x1, values))
        return false;
    for (SampleNumber x = x0; x <= x1; ++x) {
        const std::size_t i = std::size_t(x - x0);
        const double one[3] = {values[0][i], values[1][i], values[2][i]};
        add_span(columns, column_of(columns, x), x, x, one, one);
    }
    return true;
}

// Samples x0 .. x1 into the columns: the values up to the first and from
// the last boundary of the smallest blocks; between them, at each place the
// largest block that starts there, ends by x1 and lies within one column;
// the values of a smallest block that straddles two.
bool add_blocks(OpenLogs& logs, PageColumns& columns, SampleNumber x0, SampleNumber x1)
{
    const RecordedRun& run = logs.run;
    const SampleNumber base = run.first - 1;  // x of the logs' first record
    const SampleNumber smallest = block_sizes[0];
    const SampleNumber start = base + (x0 - base + smallest - 1) / smallest * smallest;
    const SampleNumber end = base + (x1 + 1 - base) / smallest * smallest;  // past the last whole block
    if (start >= end)
        return add_samples(logs, columns, x0, x1);
    if (!add_samples(logs, columns, x0, start - 1))
        return false;
    for (SampleNumber at = start; at < end;) {
        for (int level = block_levels - 1; level >= 0; --level) {
            const SampleNumber size = block_sizes[level];
            const SampleNumber last = at + size - 1;
            if ((at - base) % size != 0 || last >= end)
                continue;
            const int column = column_of(columns, at);
            if (column != column_of(columns, last)) {
                if (level > 0)
                    continue;
                if (!add_samples(logs, columns, at, last))
                    return false;
                at += size;
                break;
            }
            const auto k = std::size_t((at - base) / size);
            double low[3], high[3];
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = run.logs[axis].blocks[level][k].low;
                high[axis] = run.logs[axis].blocks[level][k].high;
            }
            add_span(columns, column, at, last, low, high);
            at += size;
            break;
        }
    }
    return add_samples(logs, columns, end, x1);
}

}

ReviewView whole_run(const RecordedRun& run)
{
    ReviewView view;
    view.first_x = run.first - 1;
    view.last_x = run.first - 1 + std::max<SampleNumber>(run.count - 1, 0);
    view.lower = view.first_x;
    view.upper = view.first_x + run_span(view);
    return view;
}

void show_range(ReviewView& view, SampleNumber lower, SampleNumber upper)
{
    const SampleNumber whole = run_span(view);
    SampleNumber span = std::clamp(upper - lower, narrowest_view, whole);
    lower = std::clamp(lower, view.first_x, view.first_x + whole - span);
    view.lower = lower;
    view.upper = lower + span;
}

void zoom_at(ReviewView& view, double factor, double x)
{
    const double span = double(view.upper - view.lower);
    const double wanted = std::max(double(narrowest_view), span * factor);
    const double at = std::clamp((x - double(view.lower)) / span, 0.0, 1.0);
    const double lower = x - at * wanted;
    show_range(view, SampleNumber(std::llround(lower)), SampleNumber(std::llround(lower + wanted)));
}

void pan_by(ReviewView& view, SampleNumber dx)
{
    show_range(view, view.lower + dx, view.upper + dx);
}

std::string range_text(const ReviewView& view, const RecordedRun& run)
{
    if (run.count == 0)
        return "no samples";
    const SampleNumber first = std::max(view.lower, view.first_x) + 1;
    const SampleNumber last = std::min(view.upper, view.last_x) + 1;
    return "samples " + grouped(first) + " to " + grouped(last) + " of " + grouped(run.count);
}

ViewLines view_lines(const RecordedRun& run, const ReviewView& view, int width)
{
    ViewLines lines;
    if (run.count == 0 || width <= 0)
        return lines;
    // One sample past each edge, for the line that enters and leaves the view.
    const SampleNumber x0 = std::max(view.first_x, view.lower - 1);
    const SampleNumber x1 = std::min(view.last_x, view.upper + 1);
    const SampleNumber page = view.upper - view.lower;
    OpenLogs logs{run, {}};
    if (page <= width) {
        std::vector<double> values[3];
        if (!read_samples(logs, x0, x1, values)) {
            lines.complete = false;
            return lines;
        }
        for (int axis = 0; axis < 3; ++axis) {
            for (SampleNumber x = x0; x <= x1; ++x)
                lines.keys[axis].push_back(double(x));
            lines.values[axis] = std::move(values[axis]);
        }
        return lines;
    }
    lines.by_columns = true;
    PageColumns columns = make_page_columns(page, width);
    start_page(columns, view.lower);
    // Blocks where a column holds at least two of the smallest: at most one
    // a column straddles two, and its values are read.
    const bool blocks = double(page) / width >= 2.0 * double(block_sizes[0]);
    bool read = true;
    if (x0 < view.lower) {
        std::vector<double> before[3];
        read = read_samples(logs, x0, x0, before);
        if (read) {
            columns.has_before = true;
            columns.before_x = x0;
            columns.before = Sample{before[0][0], before[1][0], before[2][0]};
        }
    }
    const SampleNumber from = std::max(x0, view.lower);
    const SampleNumber to = std::min(x1, view.upper);
    read = read && (blocks ? add_blocks(logs, columns, from, to) : add_samples(logs, columns, from, to));
    std::vector<double> after[3];
    if (read && x1 > to)
        read = read_samples(logs, x1, x1, after);
    if (!read) {
        lines.complete = false;
        return lines;
    }
    for (int axis = 0; axis < 3; ++axis) {
        column_points(columns, axis, lines.keys[axis], lines.values[axis]);
        // The sample just past the view, whose line leaves it at the right edge.
        if (x1 > to) {
            lines.keys[axis].push_back(double(x1));
            lines.values[axis].push_back(after[axis][0]);
        }
    }
    return lines;
}
