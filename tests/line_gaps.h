#pragma once

// Where a panel's line is, across a picture of it.

#include <QImage>
#include <QRect>

// The columns of area that show a line of the given colour (one channel
// above 200, the other two below 80): the first and the last, and the
// widest stretch between them that shows none. first is -1 if none does.
struct LineSpan {
    int first = -1, last = -1;
    int widest_gap = 0;
};

enum class LineColour { red, green, blue };

LineSpan line_span(const QImage& picture, const QRect& area, LineColour colour);
