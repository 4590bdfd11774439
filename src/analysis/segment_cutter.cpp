/*
 * Builds a cutter ready for cut_sample: buffers at full length, since it writes by index, and
 * breaks sorted, since it passes through them once.
 */
#include "analysis/segment_cutter.h"

SegmentCutter make_segment_cutter(int segment, std::vector<SampleNumber> breaks)
{
    SegmentCutter cutter;
    cutter.n = std::size_t(segment);
    for (std::vector<double>& values : cutter.held)
        values.resize(cutter.n);
    std::sort(breaks.begin(), breaks.end());
    cutter.breaks = std::move(breaks);
    return cutter;
}
