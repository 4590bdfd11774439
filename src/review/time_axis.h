#pragma once

// The review's x axis told in time: ticks at round times placed at the
// samples taken then (the axis stays by sample, so a pause shows as a
// jump of the labels and a mark, not as its length), and the pauses that
// break the lines.

#include "display/axis_ticks.h"
#include "review/run_info.h"
#include "review/sample_times.h"

#include <vector>

enum class AxisTime {
    samples,    // sample positions, as live
    from_start, // time since the run's first sample, "0:00:12.345"
    clock,      // the wall-clock time in UTC, "16:58:15.468"
};

// Ticks for x from lower to upper (sample n at x = n - 1) across width_px
// pixels: round times, as many as fit without touching, their labels in
// units that fit the span.
std::vector<AxisTick> time_ticks(const SampleTimes& times, double lower, double upper, double width_px, double char_px,
                                 AxisTime way);

// Where each pause of the run lies on the x axis: between its last sample
// before and its first after.
std::vector<double> pause_places(const TimeSummary& summary);

// Breaks the lines at each pause in them (a NaN between the samples on
// either side), so none is drawn across one.
void break_at_pauses(std::vector<double>& keys, std::vector<double>& values, const std::vector<double>& pauses);
