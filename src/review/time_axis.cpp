/*
 * Converts between sample positions and seconds from the run's start, in both directions, and
 * prepares what is drawn along a time axis. Both directions lean on the same rule, that sample n
 * sits at x = n - 1, and look times up in a SampleTimes in whole microseconds. Column edges are
 * found by running the inverse conversion at each column's start. Ticks are laid out from a ladder
 * of steps and a label writer private to this code. Pauses go a separate way: they are turned into
 * x places first, and these then split a line's keys and values. No state is kept between calls.
 */
#include "review/time_axis.h"

#include "display/page_columns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Steps of time in microseconds: 1, 2, 5 down to a microsecond, then the
// clock's own divisions of seconds, minutes and hours, then days.
std::vector<long long> time_steps()
{
    // Must stay in ascending order: time_ticks takes the first step whose labels fit, which is
    // then the finest.
    std::vector<long long> steps;
    for (long long power = 1; power < 1'000'000; power *= 10)
        for (long long multiple : {1, 2, 5})
            steps.push_back(multiple * power);
    for (long long seconds : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400})
        steps.push_back(seconds * 1'000'000);
    for (long long days = 2; days <= 1'000'000; days *= 2)
        steps.push_back(days * 86'400'000'000LL);
    return steps;
}

// "1:02:03" for whole seconds, with as many decimals as the step needs.
std::string time_label(long long us, long long step_us, bool clock)
{
    const long long per_day = 86'400'000'000LL;
    long long shown = us;
    // The second remainder brings times before zero into the day: -1 s becomes 23:59:59. Without
    // clock, hours run on past 24.
    if (clock)
        shown = ((us % per_day) + per_day) % per_day;
    int decimals = 0;
    // Counts the tenfold shifts until the step is whole seconds: 20'000 us needs two, so its
    // labels get two decimals.
    for (long long rest = step_us; rest % 1'000'000 != 0 && decimals < 6; rest *= 10)
        ++decimals;
    // The sign is written apart, as -0.5 s has zero whole seconds and would otherwise lose it.
    const bool negative = shown < 0;
    const long long whole = (negative ? -shown : shown) / 1'000'000;
    long long fraction = (negative ? -shown : shown) % 1'000'000;
    char text[64];
    int length = std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", negative ? "-" : "", whole / 3600, whole / 60 % 60,
                               whole % 60);
    if (decimals > 0) {
        for (int i = decimals; i < 6; ++i)
            fraction /= 10;
        std::snprintf(text + length, sizeof text - std::size_t(length), ".%0*lld", decimals, fraction);
    }
    return text;
}

}

double seconds_at(const SampleTimes& times, double x)
{
    // Sample numbers up to the largest: x stays below it as a double.
    x = std::clamp(x, -1.0, 9.2e18);
    const double below = std::floor(x);
    const SampleNumber n = SampleNumber(below) + 1;
    const double t = double(time_of(times, n));
    const double part = x - below;
    // On a sample exactly, the next one's time is not asked for.
    if (part == 0)
        return t / 1e6;
    return (t + part * double(time_of(times, n + 1) - time_of(times, n))) / 1e6;
}

double x_at_seconds(const SampleTimes& times, double seconds, SampleNumber first_x, SampleNumber last_x)
{
    // The clamp keeps the microseconds within 4e18, which a long long can hold.
    const long long us = (long long)std::llround(std::clamp(seconds, -4e12, 4e12) * 1e6);
    SampleNumber taken = last_x + 1;
    if (!first_taken_at(times, us, first_x + 1, last_x + 1, taken))
        return double(last_x);
    return double(taken - 1);
}

double x_at_place(const SampleTimes& times, double seconds, SampleNumber first_x, SampleNumber last_x)
{
    // Kept unrounded for the proportion below; only the search uses the ceiling, which finds the
    // same sample because times are whole.
    const double us = std::clamp(seconds, -4e12, 4e12) * 1e6;
    SampleNumber n = 0;
    if (!first_taken_at(times, (long long)std::ceil(us), first_x + 1, last_x + 1, n))
        return double(last_x) + 1;
    // Returns before sample n - 1, which lies outside the range, would be looked up.
    if (n == first_x + 1)
        return double(first_x);
    // Times are whole microseconds: sample n - 1 was taken before us.
    const double before = double(time_of(times, n - 1));
    // The divisor is above zero, since n was taken at or after us. With samples 4 and 5 at 1 s and
    // 3 s, 1.5 s gives 3 + 0.25 = 3.25.
    const double taken = double(time_of(times, n));
    // Sample n is at x = n - 1.
    return double(n - 2) + std::clamp((us - before) / (taken - before), 0.0, 1.0);
}

std::vector<double> time_column_edges(const SampleTimes& times, double from_s, double to_s, int width,
                                      SampleNumber first_x, SampleNumber last_x)
{
    std::vector<double> edges;
    for (int column = 0; column <= width; ++column)
        edges.push_back(x_at_place(times, column_start(from_s, to_s, width, column), first_x, last_x));
    return edges;
}

std::vector<AxisTick> time_ticks(double from_s, double to_s, long long origin_us, double width_px, double char_px,
                                 AxisTime way)
{
    std::vector<AxisTick> ticks;
    // Written as negations so that a NaN is turned away too.
    if (!(to_s > from_s) || !(width_px > 0) || !std::isfinite(from_s) || !std::isfinite(to_s))
        return ticks;
    const bool clock = way == AxisTime::clock;
    const long long shift = clock ? origin_us : 0;
    const long long t0 = (long long)std::ceil(std::clamp(from_s, -4e12, 4e12) * 1e6);
    const long long t1 = (long long)std::floor(std::clamp(to_s, -4e12, 4e12) * 1e6);
    const double px_per_us = width_px / ((to_s - from_s) * 1e6);
    for (long long step : time_steps()) {
        // Measured on the labels at both ends; the extra character leaves room for an hour that
        // gains a digit between them.
        const double widest = double(std::max(time_label(t0 + shift, step, clock).size(),
                                              time_label(t1 + shift, step, clock).size()) + 1) * char_px;
        if (double(step) * px_per_us < widest + 12)
            continue;
        // Round times of the clock shown, or from the run's start.
        const long long first = t0 + shift >= 0 ? (t0 + shift + step - 1) / step * step : (t0 + shift) / step * step;
        // Rounding up differs by sign because division truncates towards zero: with a 5 s step, 7
        // s starts at 10 s and -7 s at -5 s. Positions have the shift taken off again, labels keep
        // it.
        for (long long at = first; at - shift <= t1 && ticks.size() < 1000; at += step)
            ticks.push_back({double(at - shift) / 1e6, time_label(at, step, clock)});
        return ticks;
    }
    return ticks;
}

std::vector<double> pause_places(const TimeSummary& summary)
{
    std::vector<double> places;
    // Sample n is at x = n - 1: the pause after sample N lies half way to N + 1.
    for (const Pause& pause : summary.pauses)
        places.push_back(double(pause.after) - 0.5);
    return places;
}

// Walks keys and pauses together once, so both must ascend, in the same x units, with a value for
// each key. Keys 9 and 10 with a pause at 9.5 become 9, 9.5 (NaN), 10.
void break_at_pauses(std::vector<double>& keys, std::vector<double>& values, const std::vector<double>& pauses)
{
    if (pauses.empty() || keys.size() < 2)
        return;
    std::vector<double> k, v;
    k.reserve(keys.size() + 8);
    v.reserve(values.size() + 8);
    auto pause = pauses.begin();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            while (pause != pauses.end() && *pause <= keys[i - 1])
                ++pause;
            // One NaN is enough for a gap however many pauses it holds, and none is added where
            // the value before is already NaN.
            if (pause != pauses.end() && *pause < keys[i] && !std::isnan(values[i - 1])) {
                k.push_back(*pause);
                v.push_back(std::numeric_limits<double>::quiet_NaN());
            }
        }
        k.push_back(keys[i]);
        v.push_back(values[i]);
    }
    keys.swap(k);
    values.swap(v);
}
