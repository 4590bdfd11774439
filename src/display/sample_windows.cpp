#include "display/sample_windows.h"

#include <algorithm>

namespace {

void push(std::vector<double>& window, double value)
{
    if (window.size() < static_cast<std::size_t>(window_length)) {
        window.push_back(value);
        return;
    }
    std::move(window.begin() + 1, window.end(), window.begin());
    window.back() = value;
}

}

Drawing add_sample(SampleWindows& windows, const Sample& sample)
{
    push(windows.data1, sample.x);
    push(windows.data2, sample.y);
    push(windows.data3, sample.z);

    // This tick still draws on the current page; a new page shows from the next.
    Drawing drawing;
    drawing.x_lower = windows.x_1;
    drawing.x_upper = windows.x;
    if (windows.plotno > 0 && windows.plotno % page_width == 0) {
        windows.x += page_width;
        windows.x_1 += page_width;
    }
    ++windows.plotno;
    windows.lowerrange = windows.plotno < window_length ? 0 : windows.plotno - window_length;
    drawing.first_x = windows.lowerrange;
    drawing.count = windows.plotno - windows.lowerrange;
    return drawing;
}
