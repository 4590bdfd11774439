/*
 * Cuts a stretch of a run into overlapping segments of consecutive samples and passes each to a
 * callback. Samples come one at a time from read_stretch_values into a buffer an axis; when the
 * buffers are full the callback sees them, then their newer half moves to the front to begin the
 * next segment. A gap in the numbers or a listed break empties the buffers.
 */
#include "review/stretch_segments.h"

#include "review/stretch_reading.h"

#include <algorithm>
#include <cstring>

std::vector<SampleNumber> pause_breaks(const SampleTimes& times)
{
    std::vector<SampleNumber> breaks;
    // The first stretch follows no pause: with stretches that begin at 1 and 5001, only 5001 is
    // returned.
    for (std::size_t i = 1; i < times.stretches.size(); ++i)
        breaks.push_back(times.stretches[i].first);
    return breaks;
}

SegmentsRead stretch_segments(const SpectrumRequest& request, std::atomic<long long>* progress,
                              const std::atomic<bool>* stop,
                              const std::function<void(SampleNumber first, const double* const values[3])>& each)
{
    SegmentsRead segments;
    const std::size_t n = std::size_t(request.segment), half = n / 2;
    // Each axis's samples since the last break, the newest n at most; a
    // segment is taken whenever half a segment more has come.
    std::vector<double> held[3];
    for (std::vector<double>& values : held)
        values.resize(n);
    const double* const values[3] = {held[0].data(), held[1].data(), held[2].data()};
    std::size_t filled = 0;
    SampleNumber held_first = 0;  // the first sample held
    std::vector<SampleNumber> breaks = request.breaks;
    std::sort(breaks.begin(), breaks.end());
    auto next_break = breaks.begin();
    bool stopped = false;
    const StretchRead read = read_stretch_values(request.folder, request.from, request.to, [&](const StretchSample& sample) {
        if ((segments.samples & 0xffff) == 0 && stop && stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        bool broken = segments.samples > 0 && sample.number != segments.last + 1;
        // A break may fall between consecutive numbers: after sample 100, a break at 101 starts
        // afresh with 101. Breaks at or before the first sample read are only passed over.
        while (next_break != breaks.end() && *next_break <= sample.number) {
            broken = broken || (*next_break > segments.last && segments.samples > 0);
            ++next_break;
        }
        if (broken)
            filled = 0;
        if (segments.first < 0)
            segments.first = sample.number;
        segments.last = sample.number;
        if (filled == 0)
            held_first = sample.number;
        for (int axis = 0; axis < 3; ++axis)
            held[axis][filled] = sample.values[axis];
        // The buffers shift after the call, so a segment's values hold only during it. A segment
        // of 4096 from sample 1 is followed by one from 2049.
        if (++filled == n) {
            each(held_first, values);
            for (std::vector<double>& axis : held)
                std::memmove(axis.data(), axis.data() + half, half * sizeof(double));
            held_first += SampleNumber(half);
            filled = half;
        }
        if ((++segments.samples & 0xfff) == 0 && progress)
            progress->store(segments.samples, std::memory_order_relaxed);
        return true;
    });
    if (progress)
        progress->store(segments.samples, std::memory_order_relaxed);
    segments.said = read.said;
    segments.ok = read.ok && !stopped;
    return segments;
}

