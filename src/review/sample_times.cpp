#include "review/sample_times.h"

#include <algorithm>
#include <cmath>

namespace {

// Held within some 127,000 years either way: far past any run, and added
// to a time of years 0 to 9999 it cannot overflow, however far apart the
// numbers are (logs may be numbered up to the largest).
long long at_rate(double rate_hz, SampleNumber samples)
{
    return (long long)std::llround(std::clamp(double(samples) * 1e6 / rate_hz, -4e18, 4e18));
}

long long within_stretch(const SampleTimes& times, const TimedStretch& stretch, SampleNumber n);

// Sample n past the stretch's last mark (number, us): at the rate, yet
// spread evenly up to the stretch's end where the rate would run past it,
// so the last samples before a Stop never share one time.
long long past_mark(const SampleTimes& times, const TimedStretch& stretch, SampleNumber number, long long us,
                    SampleNumber n)
{
    const long long at_the_rate = us + at_rate(times.rate_hz, n - number);
    if (stretch.last <= number || n > stretch.last)
        return at_the_rate;
    const double part = double(n - number) / double(stretch.last - number);
    return std::min(at_the_rate, us + (long long)std::llround(part * double(stretch.last_us - us)));
}

long long absolute_time(const SampleTimes& times, SampleNumber n)
{
    if (!times.from_file)
        return at_rate(times.rate_hz, n - times.origin);
    // The stretch n was taken in: the last that began at or before it.
    auto after = std::upper_bound(times.stretches.begin(), times.stretches.end(), n,
                                  [](SampleNumber number, const TimedStretch& s) { return number < s.first; });
    const auto stretch = after == times.stretches.begin() ? after : after - 1;
    const auto next = stretch + 1;
    // A stretch's samples come before it ended, and before the next began.
    const long long t = std::min(within_stretch(times, *stretch, n), stretch->last_us);
    return next == times.stretches.end() ? t : std::min(t, next->first_us);
}

long long within_stretch(const SampleTimes& times, const TimedStretch& stretch, SampleNumber n)
{
    const std::vector<RunEvent>& marks = stretch.marks;
    if (marks.empty())
        return past_mark(times, stretch, stretch.first, stretch.first_us, n);
    auto next = std::upper_bound(marks.begin(), marks.end(), n,
                                 [](SampleNumber number, const RunEvent& mark) { return number < mark.number; });
    if (next == marks.begin())
        return std::max(stretch.first_us, marks.front().time_us - at_rate(times.rate_hz, marks.front().number - n));
    if (next == marks.end())
        return past_mark(times, stretch, marks.back().number, marks.back().time_us, n);
    const RunEvent& before = *(next - 1);
    const double part = double(n - before.number) / double(next->number - before.number);
    // Marks far apart are a line rounded to a few microseconds: never past
    // the next mark's own time.
    return std::min(next->time_us, before.time_us + (long long)std::llround(part * double(next->time_us - before.time_us)));
}

}

SampleTimes sample_times(const std::vector<RunEvent>& events, double measured_hz, double given_hz,
                         SampleNumber first_sample)
{
    SampleTimes times;
    times.rate_hz = given_hz > 0 ? given_hz : measured_hz;
    times.origin = first_sample;
    // Each stretch's marks given their room first: a long run's are millions.
    std::vector<std::size_t> marks_of;
    for (const RunEvent& event : events) {
        if (event.mark == TimeMark::start || event.mark == TimeMark::back || marks_of.empty())
            marks_of.push_back(0);
        marks_of.back() += event.mark != TimeMark::start && event.mark != TimeMark::back;
    }
    for (const RunEvent& event : events) {
        const bool begins = event.mark == TimeMark::start || event.mark == TimeMark::back;
        if (begins || times.stretches.empty()) {
            times.stretches.push_back({event.number, begins ? event.time_us : std::numeric_limits<long long>::min(),
                                       std::numeric_limits<long long>::max(), -1, {}});
            times.stretches.back().marks.reserve(marks_of[times.stretches.size() - 1]);
        }
        TimedStretch& stretch = times.stretches.back();
        if (event.mark == TimeMark::stop || event.mark == TimeMark::lost) {
            if (event.time_us < stretch.last_us) {
                stretch.last_us = event.time_us;
                stretch.last = event.number;
            }
            // A stretch begun by the file's first event has its end as its mark.
            if (stretch.marks.empty() && stretch.first_us == std::numeric_limits<long long>::min())
                stretch.marks.push_back(event);
        } else if (event.mark == TimeMark::at && (stretch.marks.empty() || event.number > stretch.marks.back().number)) {
            stretch.marks.push_back(event);
        }
    }
    times.from_file = !times.stretches.empty() && times.rate_hz > 0;
    times.known = times.rate_hz > 0;
    if (times.from_file)
        times.origin_us = absolute_time(times, first_sample);
    return times;
}

long long time_of(const SampleTimes& times, SampleNumber n)
{
    return absolute_time(times, n) - times.origin_us;
}

bool first_taken_at(const SampleTimes& times, long long us, SampleNumber first, SampleNumber last, SampleNumber& found)
{
    if (first > last || time_of(times, last) < us)
        return false;
    // Times never go back as the numbers grow: found by halving, with no
    // sum that overflows, whatever the numbers.
    SampleNumber low = first, high = last;
    while (low < high) {
        const SampleNumber middle = low + SampleNumber(((unsigned long long)high - (unsigned long long)low) / 2);
        if (time_of(times, middle) >= us)
            high = middle;
        else
            low = middle + 1;
    }
    found = low;
    return true;
}
