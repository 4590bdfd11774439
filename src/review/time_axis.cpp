#include "review/time_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Steps of time in microseconds: 1, 2, 5 down to a microsecond, then the
// clock's own divisions of seconds, minutes and hours, then days.
std::vector<long long> time_steps()
{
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
    if (clock)
        shown = ((us % per_day) + per_day) % per_day;
    int decimals = 0;
    for (long long rest = step_us; rest % 1'000'000 != 0 && decimals < 6; rest *= 10)
        ++decimals;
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

std::vector<AxisTick> time_ticks(const SampleTimes& times, double lower, double upper, double width_px, double char_px,
                                 AxisTime way)
{
    std::vector<AxisTick> ticks;
    if (!times.known || !(upper > lower) || !(width_px > 0))
        return ticks;
    // Sample numbers up to the largest: x stays below it as a double.
    const double largest_x = 9.2e18;
    const SampleNumber x0 = SampleNumber(std::ceil(std::clamp(lower, -1.0, largest_x)));
    const SampleNumber x1 = SampleNumber(std::floor(std::clamp(upper, -1.0, largest_x)));
    if (x1 <= x0)
        return ticks;
    const bool clock = way == AxisTime::clock;
    const long long shift = clock ? times.origin_us : 0;
    const long long t0 = time_of(times, x0 + 1) + shift, t1 = time_of(times, x1 + 1) + shift;
    if (t1 <= t0)
        return ticks;
    // Spaced by the samples' rate: pauses take no room on the axis.
    const double px_per_us = width_px / (upper - lower) * times.rate_hz / 1e6;
    const long long period_us = (long long)std::ceil(1e6 / times.rate_hz);
    for (long long step : time_steps()) {
        const double widest
            = double(std::max(time_label(t0, step, clock).size(), time_label(t1, step, clock).size()) + 1) * char_px;
        if (double(step) * px_per_us < widest + 12)
            continue;
        double last_px = -std::numeric_limits<double>::infinity();
        // The first round time at or after t, past at.
        auto round_after = [step](long long t, long long at) {
            const long long up = t >= 0 ? (t + step - 1) / step * step : t / step * step;
            return std::max(up, at + step);
        };
        for (long long at = (t0 + step - 1) / step * step; at <= t1 && ticks.size() < 1000;) {
            // Sample n is at x = n - 1; a round time up to t1 has a sample.
            SampleNumber taken = x1 + 1;
            first_taken_at(times, at - shift, x0 + 1, x1 + 1, taken);
            const double x = double(taken - 1);
            const double px = (x - lower) * width_px / (upper - lower);
            // A round time in a pause has no sample taken then: no label,
            // rather than one at the sample after it. The round times of a
            // pause, or too near the label before, are passed over at once:
            // a pause may be years long.
            const long long taken_at = time_of(times, taken) + shift;
            if (taken_at - at > 2 * period_us) {
                at = round_after(taken_at, at);
                continue;
            }
            if (px - last_px < widest + 12) {
                const double room_x = lower + (last_px + widest + 12) * (upper - lower) / width_px;
                const SampleNumber clear = SampleNumber(std::ceil(std::min(room_x, double(x1)))) + 1;
                at = round_after(time_of(times, std::max(clear, taken)) + shift, at);
                continue;
            }
            last_px = px;
            ticks.push_back({x, time_label(at, step, clock)});
            at += step;
        }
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
