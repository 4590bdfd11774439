#pragma once

// Samples in order cut into the segments of Welch's method: N consecutive
// samples of each axis, half overlapping. A segment holds samples taken in
// one go: it never spans a gap in the numbers or a pause (a Stop and a
// Start, the device lost and back), whose samples are not evenly spaced in
// time.

#include "sample.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct SegmentCutter {
    std::size_t n = 0;
    std::vector<double> held[3];     // each axis's samples since the last break, the newest n at most
    std::size_t filled = 0;
    SampleNumber held_first = 0;     // the first sample held
    bool any = false;
    SampleNumber last = 0;           // the last sample taken
    std::vector<SampleNumber> breaks;  // ascending: samples that begin a stretch in time
    std::size_t next_break = 0;
};

SegmentCutter make_segment_cutter(int segment, std::vector<SampleNumber> breaks);

// The samples to come are not consecutive with those held.
inline void break_segments(SegmentCutter& cutter)
{
    cutter.filled = 0;
}

// Takes the next sample; true when it completes a segment, whose first
// sample is cutter.held_first and values cutter.held; segment_taken() must
// follow before the next sample.
inline bool cut_sample(SegmentCutter& cutter, SampleNumber number, const double* values)
{
    bool broken = cutter.any && number != cutter.last + 1;
    while (cutter.next_break < cutter.breaks.size() && cutter.breaks[cutter.next_break] <= number) {
        broken = broken || (cutter.any && cutter.breaks[cutter.next_break] > cutter.last);
        ++cutter.next_break;
    }
    if (broken)
        break_segments(cutter);
    if (cutter.filled == 0)
        cutter.held_first = number;
    for (int axis = 0; axis < 3; ++axis)
        cutter.held[axis][cutter.filled] = values[axis];
    cutter.any = true;
    cutter.last = number;
    return ++cutter.filled == cutter.n;
}

// The segment completed passed on: its newer half stays for the next.
inline void segment_taken(SegmentCutter& cutter)
{
    const std::size_t half = cutter.n / 2;
    for (std::vector<double>& axis : cutter.held)
        std::memmove(axis.data(), axis.data() + half, half * sizeof(double));
    cutter.held_first += SampleNumber(half);
    cutter.filled = half;
}
