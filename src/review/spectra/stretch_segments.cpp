/*
 * Streams a stretch of the logs through a segment cutter and hands each full segment to a
 * callback, so that a long run need not be held in memory. Each sample is counted, added to the
 * moments if they are wanted, then offered to the cutter. The caller's callback runs inside the
 * read, on the same thread.
 */
#include "review/spectra/stretch_segments.h"

#include "analysis/segment_cutter.h"
#include "review/stretch_reading.h"

// The first stretch follows no pause, so it gives no break: stretches beginning at samples 1, 5001
// and 9001 give 5001 and 9001.
std::vector<SampleNumber> pause_breaks(const SampleTimes& times)
{
    std::vector<SampleNumber> breaks;
    for (std::size_t i = 1; i < times.stretches.size(); ++i)
        breaks.push_back(times.stretches[i].first);
    return breaks;
}

SegmentsRead stretch_segments(const SpectrumRequest& request, std::atomic<long long>* progress,
                              const std::atomic<bool>* stop,
                              const std::function<void(SampleNumber first, const double* const values[3])>& each)
{
    SegmentsRead segments;
    SegmentCutter cutter = make_segment_cutter(request.segment, request.breaks);
    // These point into the cutter's own buffers, which are filled again after segment_taken. A
    // callback that needs the values later must copy them.
    const double* const values[3] = {cutter.held[0].data(), cutter.held[1].data(), cutter.held[2].data()};
    bool stopped = false;
    const StretchRead read = read_stretch_values(request.folder, request.from, request.to, [&](const StretchSample& sample) {
        // Looked at before the first sample and then every 65,536.
        if ((segments.samples & 0xffff) == 0 && stop && stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        if (segments.first < 0)
            segments.first = sample.number;
        segments.last = sample.number;
        if (request.moments)
            for (int axis = 0; axis < 3; ++axis)
                add_value(segments.moments[axis], sample.values[axis], sample.number);
        if (cut_sample(cutter, sample.number, sample.values)) {
            each(cutter.held_first, values);
            segment_taken(cutter);
        }
        // Progress is stored every 4,096 samples and once more after the read: 10,000 samples show
        // as 4,096, 8,192, then 10,000.
        if ((++segments.samples & 0xfff) == 0 && progress)
            progress->store(segments.samples, std::memory_order_relaxed);
        return true;
    }, request.place);
    if (progress)
        progress->store(segments.samples, std::memory_order_relaxed);
    segments.said = read.said;
    segments.ok = read.ok && !stopped;
    return segments;
}

