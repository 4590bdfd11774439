#include "display/sample_windows.h"

#include <algorithm>

namespace {

void push(std::vector<double>& window, double value, SampleNumber length)
{
    if (window.size() < static_cast<std::size_t>(length)) {
        window.push_back(value);
        return;
    }
    std::move(window.begin() + 1, window.end(), window.begin());
    window.back() = value;
}

// The columns follow the page being drawn: once the drawing shows the next
// page, they start again from the samples at and just left of its edge.
void add_to_page(SampleWindows& windows, SampleNumber x_lower, SampleNumber x, const Sample& sample)
{
    PageColumns& columns = windows.columns;
    if (columns.start != x_lower) {
        start_page(columns, x_lower);
        if (x - 2 >= 0)
            add_to_columns(columns, x - 2, windows.before_newest);
        add_to_columns(columns, x - 1, windows.newest);
    }
    add_to_columns(columns, x, sample);
}

}

SampleWindows make_sample_windows(SampleNumber page, int width)
{
    SampleWindows windows;
    windows.page = page;
    windows.x = page;
    windows.by_columns = page > width;
    if (windows.by_columns)
        windows.columns = make_page_columns(page, width);
    return windows;
}

void set_page_width(SampleWindows& windows, int width)
{
    if (windows.by_columns)
        resize_page_columns(windows.columns, width);
}

Drawing add_sample(SampleWindows& windows, const Sample& sample)
{
    if (!windows.by_columns) {
        push(windows.data1, sample.x, windows.page);
        push(windows.data2, sample.y, windows.page);
        push(windows.data3, sample.z, windows.page);
    }

    // This tick still draws on the current page; a new page shows from the next.
    Drawing drawing;
    drawing.x_lower = windows.x_1;
    drawing.x_upper = windows.x;
    if (windows.by_columns)
        add_to_page(windows, drawing.x_lower, windows.plotno, sample);
    if (windows.plotno > 0 && windows.plotno % windows.page == 0) {
        windows.x += windows.page;
        windows.x_1 += windows.page;
    }
    ++windows.plotno;
    windows.lowerrange = windows.plotno < windows.page ? 0 : windows.plotno - windows.page;
    if (windows.by_columns) {
        windows.before_newest = windows.newest;
        windows.newest = sample;
    }
    drawing.first_x = windows.lowerrange;
    drawing.count = windows.plotno - windows.lowerrange;
    return drawing;
}
