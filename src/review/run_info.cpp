/*
 * Turns a recorded run's time events and joined sample ranges into the text for --info.
 * run_info_text passes the events to summarise_times, which walks them once and returns the start,
 * end, rate and pauses; the text then goes from samples to times, pauses, clock steps and gaps.
 * The gaps come from the run's stretches, so they are told even when there are no times. Times
 * stay whole microseconds until a helper formats them, and nothing is kept between calls.
 */
#include "review/run_info.h"

#include "display/axis_ticks.h"
#include "review/sample_times.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace {

bool begins(TimeMark mark)
{
    return mark == TimeMark::start || mark == TimeMark::back;
}

bool ends(TimeMark mark)
{
    return mark == TimeMark::stop || mark == TimeMark::lost;
}

// Six significant digits: the measured rate is good to 0.01 %.
std::string rate_text(double hz)
{
    // One digit stands before the point for 1 to 9 Hz and another for each power of ten, so 1000
    // Hz gives 5 - 3 = 2 decimals, "1000.00", and 12.5 Hz gives "12.5000". From 100 000 Hz up
    // there are none. The logarithm needs hz above 0, which run_info_text checks first.
    const int decimals = std::max(0, 5 - int(std::floor(std::log10(hz))));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, hz);
    return text;
}

std::string seconds_text(long long us)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s", double(us) / 1e6);
    return text;
}

}

TimeSummary summarise_times(const std::vector<RunEvent>& events)
{
    TimeSummary summary;
    if (events.empty())
        return summary;
    summary.any = true;
    summary.start_us = events.front().time_us;
    summary.end_us = events.back().time_us;
    SampleNumber samples = 0;
    // A file whose first start was given up measures from its first line.
    bool measuring = !begins(events.front().mark);
    const RunEvent* first_mark = nullptr;
    const RunEvent* last_mark = nullptr;
    // The mark that ended the last measuring stretch, held until a start or back turns the two
    // into a pause.
    const RunEvent* ended = nullptr;
    long long began_us = events.front().time_us;
    // Adds the stretch's marks to the rate. Marks at sample 1000 and 5000, 4 s apart, add 4000
    // samples and 4 000 000 us; a lone mark spans no time and adds nothing.
    auto close_stretch = [&] {
        if (first_mark && last_mark != first_mark) {
            samples += last_mark->number - first_mark->number;
            summary.rate_over_us += last_mark->time_us - first_mark->time_us;
        }
        first_mark = last_mark = nullptr;
    };
    for (const RunEvent& event : events) {
        if (begins(event.mark)) {
            // Closed before anything else, so that no rate is taken across a pause.
            close_stretch();
            if (!measuring)
                began_us = event.time_us;
            // The first start, or a start while already measuring, has no end before it and makes
            // no pause.
            if (ended)
                summary.pauses.push_back({ended->number, ended->time_us, event.time_us, ended->mark, event.mark});
            ended = nullptr;
            measuring = true;
        } else if (ends(event.mark)) {
            close_stretch();
            // Of two ends in a row, such as lost then stop, the first counts: the pause runs from
            // it, and the measuring time is not added twice.
            if (measuring) {
                ended = &event;
                summary.measuring_us += event.time_us - began_us;
            }
            measuring = false;
        } else if (measuring) {
            if (!first_mark)
                first_mark = &event;
            last_mark = &event;
        }
    }
    close_stretch();
    // A run cut short measured to its last event.
    if (measuring)
        summary.measuring_us += events.back().time_us - began_us;
    // Samples times 1e6 over microseconds is samples a second: 4000 over 4 000 000 us gives 1000
    // Hz.
    if (summary.rate_over_us > 0 && samples > 0)
        summary.rate_hz = double(samples) * 1e6 / double(summary.rate_over_us);
    return summary;
}

std::string duration_text(long long us)
{
    // Rounded to the nearest millisecond before it is split, so a carry reaches the seconds: 59
    // 999 600 us becomes 60 000 ms and prints as 0:01:00.000.
    const long long ms = (us + 500) / 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

std::string run_info_text(RecordedRun& run, const RunShown& shown, const RunTimes& times)
{
    std::string text;
    if (shown.count > 0)
        text += "samples " + grouped_digits(shown.first) + " to " + grouped_digits(shown.last) + ": " + grouped_digits(shown.count)
            + " in all three logs\n";
    else
        text += "samples: none in all three logs\n";
    const TimeSummary summary = summarise_times(times.events);
    if (!times.present) {
        text += "times: not known (the run has no data_time.txt)\n";
    } else if (!summary.any) {
        text += "times: not known (data_time.txt holds no event)\n";
    } else {
        text += "start " + utc_text(summary.start_us) + "\n";
        text += "end " + utc_text(summary.end_us) + "\n";
        text += "measuring " + duration_text(summary.measuring_us) + " (from each Start to its Stop)\n";
        const SampleTimes sampled = sample_times(times.events, summary.rate_hz, 0, shown.first);
        if (sampled.known && shown.count > 0)
            text += "samples' span " + duration_text(time_of(sampled, shown.last)) + " (the first sample's time to the last's)\n";
        text += summary.rate_hz > 0 ? "rate " + rate_text(summary.rate_hz) + " Hz (measured over "
                                          + duration_text(summary.rate_over_us) + " of measuring)\n"
                                    : std::string("rate: not known (no two marks of a sample's time while measuring)\n");
        for (const Pause& pause : summary.pauses)
            text += "pause after sample " + grouped_digits(pause.after) + ": " + seconds_text(pause.to_us - pause.from_us)
                + " (" + mark_name(pause.ended) + " then " + mark_name(pause.resumed) + ")\n";
        // The direction is told in words, so the amount is formatted without its sign.
        for (const ClockStep& step : times.steps)
            text += std::string("wall clock set ") + (step.by_us > 0 ? "forward " : "back ")
                + duration_text(std::llabs(step.by_us)) + " before sample " + grouped_digits(step.number) + " (at "
                + utc_text(step.time_us) + "): the times above are the run's own, which never steps\n";
    }
    // A gap lies between two neighbouring stretches. One of 100 samples from 0, followed by one
    // from 150, gives samples 100 to 149, 50 in all. The test adds to i because stretches - 1
    // would wrap round when there are none.
    for (std::size_t i = 0; i + 1 < shown.stretches; ++i) {
        const Stretch& stretch = at(run.stretches, i);
        const SampleNumber first = stretch.first + stretch.count;
        const SampleNumber last = at(run.stretches, i + 1).first - 1;
        text += "gap: " + (first == last ? "sample " + grouped_digits(first) + " is" : "samples " + grouped_digits(first) + " to " + grouped_digits(last) + " are")
            + " not in all three logs (" + grouped_digits(last - first + 1) + ")\n";
    }
    return text;
}
