#pragma once

// The review's x axis in time: each sample at the time it was taken, so a
// pause takes the time it lasted, ticks at round times, and the pauses
// that break the lines.

#include "display/axis_ticks.h"
#include "review/run_info.h"
#include "review/sample_times.h"

#include <vector>

enum class AxisTime {
    samples,    // sample positions, as live
    from_start, // time since the run's first sample, "0:00:12.345"
    clock,      // the wall-clock time in UTC, "16:58:15.468"
};

// Seconds from the run's first sample at x (sample n at x = n - 1; between
// two samples, in proportion): the time axis's place of x, where a pause
// takes the time it lasted.
double seconds_at(const SampleTimes& times, double x);

// The x of the first sample of first_x .. last_x taken at or after seconds
// from the run's first sample; last_x if none is.
double x_at_seconds(const SampleTimes& times, double seconds, SampleNumber first_x, SampleNumber last_x);

// The x whose place on the time axis is seconds (seconds_at's inverse,
// between two samples in proportion): first_x at or before the first
// sample, one past last_x after the last.
double x_at_place(const SampleTimes& times, double seconds, SampleNumber first_x, SampleNumber last_x);

// Where each of width pixel columns of a time axis from from_s to to_s
// begins, as x (width + 1 places): a column holds the samples taken from
// its start up to before the next one's.
std::vector<double> time_column_edges(const SampleTimes& times, double from_s, double to_s, int width,
                                      SampleNumber first_x, SampleNumber last_x);

// Ticks for an axis of seconds from the run's start, from_s to to_s across
// width_px pixels: round times (of the clock, in UTC, for AxisTime::clock,
// the run's first sample having been taken at origin_us), as many as fit
// without their labels touching, in units that fit the span.
std::vector<AxisTick> time_ticks(double from_s, double to_s, long long origin_us, double width_px, double char_px,
                                 AxisTime way);

// Where each pause of the run lies on the x axis: between its last sample
// before and its first after.
std::vector<double> pause_places(const TimeSummary& summary);

// Breaks the lines at each pause in them (a NaN between the samples on
// either side), so none is drawn across one.
void break_at_pauses(std::vector<double>& keys, std::vector<double>& values, const std::vector<double>& pauses);
