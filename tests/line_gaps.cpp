/*
 * Measures how far a line of one colour reaches across an area of a picture: a column counts once
 * any pixel in it passes the colour test, and the span keeps the first and last such columns and
 * the widest run of empty ones between them.
 */
#include "line_gaps.h"

#include <algorithm>

namespace {

bool is_line(QRgb pixel, LineColour colour)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    switch (colour) {
    case LineColour::red: return r > 200 && g < 80 && b < 80;
    case LineColour::green: return g > 100 && r < 80 && b < 80;
    case LineColour::blue: return b > 200 && r < 80 && g < 80;
    }
    return false;
}

}

LineSpan line_span(const QImage& picture, const QRect& area, LineColour colour)
{
    LineSpan span;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool shown = false;
        for (int y = area.top(); y <= area.bottom() && !shown; ++y)
            shown = is_line(picture.pixel(x, y), colour);
        if (!shown)
            continue;
        // A negative first means no column found yet, so empty columns before the line are no gap.
        // Columns 10 and 14 give 14 - 10 - 1 = 3.
        if (span.first < 0)
            span.first = x;
        else
            span.widest_gap = std::max(span.widest_gap, x - span.last - 1);
        span.last = x;
    }
    return span;
}
