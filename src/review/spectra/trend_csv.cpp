/*
 * Writes one CSV line of vibration figures for each time interval of a stretch, in a single pass
 * over the logs. Every sample goes into the current interval's moments and into the segment
 * cutter, and each full segment into that interval's Welch sums. The first sample at or past an
 * interval's end writes the finished line and starts the next interval, with the sums reused. The
 * head and the lines are built apart, so their columns must be kept in the same order.
 */
#include "review/spectra/trend_csv.h"

#include "analysis/segment_cutter.h"
#include "analysis/welch.h"
#include "review/exact_number.h"
#include "review/stretch_reading.h"

#include <cmath>
#include <limits>

namespace {

// One interval in the making.
struct Interval {
    // Counted in interval lengths from the stretch's first sample.
    long long index = -1;
    long long samples = 0;
    WelchSum sums[3];
    SampleMoments moments[3];
};

// The sums are zeroed in place, which keeps the size make_welch_sum gave them; they must have been
// made before the first call.
void start_interval(Interval& interval, long long index, SegmentCutter& cutter)
{
    interval.index = index;
    interval.samples = 0;
    for (int axis = 0; axis < 3; ++axis) {
        std::fill(interval.sums[axis].sum.begin(), interval.sums[axis].sum.end(), 0.0);
        interval.sums[axis].segments = 0;
        interval.moments[axis] = SampleMoments();
    }
    // A segment lies wholly in its interval.
    break_segments(cutter);
}

std::string interval_line(const TrendRequest& request, const Interval& interval, long long origin_us)
{
    // Its start in seconds from the run's first sample.
    std::string line;
    // The origin is the time of the stretch's first sample in the run: with an origin of 12.5 s
    // and intervals of 2 s, index 3 starts at 18.5 s.
    append_exact(line, double(origin_us) / 1e6 + double(interval.index) * request.interval_s);
    line += ',' + std::to_string(interval.samples);
    const double bin = request.segments.rate_hz / request.segments.segment;
    for (int axis = 0; axis < 3; ++axis) {
        const SampleFigures samples = sample_figures(interval.moments[axis]);
        // No segment in it: no density, and no figure of it.
        const bool any = interval.sums[axis].segments > 0;
        const BandFigures band = any ? band_figures(mean_density(interval.sums[axis]), bin, request.band) : BandFigures();
        for (double figure : {band.accel_rms_g, band.velocity_rms_mm_s, band.displacement_rms_um}) {
            // The comma is written even where the figure is left empty, so later columns stay
            // under their heads.
            line += ',';
            if (any)
                append_exact(line, figure);
        }
        for (double figure : {samples.peak_g, samples.crest, samples.kurtosis}) {
            line += ',';
            append_exact(line, figure);
        }
        if (request.machine) {
            line += ',';
            if (any)
                line += zone_of(*request.machine, band.velocity_rms_mm_s);
        }
    }
    return line + '\n';
}

}

// Two columns, then six an axis, or seven with the zone: 20 without a machine class, 23 with one.
// A change here needs the same change in interval_line.
std::string trend_head(const MachineClass* machine)
{
    std::string head = "start_s,samples";
    for (const char* axis : {"x", "y", "z"}) {
        for (const char* figure : {"accel_rms_g", "velocity_rms_mm_s", "displacement_rms_um", "peak_g", "crest", "kurtosis"})
            head += std::string(",") + axis + "_" + figure;
        if (machine)
            head += std::string(",") + axis + "_zone";
    }
    return head + '\n';
}

// The interval's length divides below, so it must be above zero, and request.times must be set. A
// stretch with no samples gives the head alone.
SegmentsRead write_trend_text(const TrendRequest& request, std::FILE* out, const std::atomic<bool>* stop,
                              long long& intervals)
{
    const SpectrumRequest& asked = request.segments;
    SegmentsRead read;
    intervals = 0;
    SegmentCutter cutter = make_segment_cutter(asked.segment, asked.breaks);
    const double* const held[3] = {cutter.held[0].data(), cutter.held[1].data(), cutter.held[2].data()};
    Interval interval;
    for (WelchSum& sum : interval.sums)
        sum = make_welch_sum(asked.segment, asked.rate_hz);
    bool written = std::fputs(trend_head(request.machine).c_str(), out) >= 0;
    long long origin_us = 0;
    // The lowest number there is, so the very first sample begins interval 0.
    SampleNumber next_start = std::numeric_limits<SampleNumber>::min();  // the next interval's first sample
    const double interval_us = request.interval_s * 1e6;
    auto flush = [&] {
        // True at the first sample, when no interval has been started yet, and after a read that
        // found no samples.
        if (interval.samples == 0)
            return;
        written = written && std::fputs(interval_line(request, interval, origin_us).c_str(), out) >= 0;
        ++intervals;
    };
    bool stopped = false;
    const StretchRead stretch = read_stretch_values(asked.folder, asked.from, asked.to, [&](const StretchSample& sample) {
        if ((read.samples & 0xffff) == 0 && stop && stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        if (read.first < 0) {
            read.first = sample.number;
            origin_us = time_of(*request.times, sample.number);
        }
        read.last = sample.number;
        ++read.samples;
        // A sample's time is looked up only where an interval may begin:
        // intervals are counted from the stretch's first sample, and each
        // ends before the first sample taken at its end.
        if (sample.number >= next_start) {
            const long long us = time_of(*request.times, sample.number);
            // Worked out from the time rather than counted up, so a pause skips intervals and they
            // get no line. With 1 s intervals, a sample 5.3 s after the origin begins interval 5,
            // which ends at 6 s, whatever came before it.
            const auto index = (long long)std::floor(double(us - origin_us) / interval_us);
            // Before start_interval, which clears the figures this line is made from.
            flush();
            start_interval(interval, index, cutter);
            const auto end_us = origin_us + (long long)std::ceil(double(index + 1) * interval_us);
            if (!first_taken_at(*request.times, end_us, sample.number + 1, asked.to, next_start))
                next_start = std::numeric_limits<SampleNumber>::max();
        }
        ++interval.samples;
        for (int axis = 0; axis < 3; ++axis)
            add_value(interval.moments[axis], sample.values[axis], sample.number);
        // Comes after the interval's change, so the sample and any segment it completes belong to
        // the interval now current.
        if (cut_sample(cutter, sample.number, sample.values)) {
            for (int axis = 0; axis < 3; ++axis)
                add_segment(interval.sums[axis], held[axis]);
            segment_taken(cutter);
        }
        // A failed write ends the read, as nothing after it could be kept.
        return written;
    }, asked.place);
    // The last interval has no following sample to set off its line.
    flush();
    read.said = stretch.said;
    read.ok = stretch.ok && !stopped && written;
    if (!written)
        read.said.push_back("cannot write the trend: the disk refused it");
    return read;
}
