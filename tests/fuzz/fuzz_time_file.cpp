// libFuzzer target for the run's time file as review reads it: the input is
// the file, read from a run's folder as the program reads it, and its
// events are then timed as review times samples. Whatever it holds, nothing
// crashes, each event is a line of the file in the file's order, what is
// said names real lines, the samples' times never go back as their numbers
// grow, and memory stays within a small multiple of the file.
#include "fuzz_check.h"

#include "review/run_info.h"
#include "review/sample_times.h"
#include "review/time_axis.h"
#include "run_files/run_file_names.h"
#include "review/time_reading.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

std::size_t base_bytes = 0;

// The line's events in order: each event is a line of the text, read as
// written.
void check_events_are_lines(const std::string& text, const std::vector<RunEvent>& events)
{
    std::size_t next = 0, at = 0;
    while (next < events.size() && at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const RunEvent& event = events[next];
        // The line's number and mark as written; which lines are kept, and
        // their times on the run's clock, are the reader's to judge.
        TimeEvent read;
        if (read_time_line(line, read) == nullptr && read.number == event.number && read.mark == event.mark)
            ++next;
    }
    if (next != events.size())
        fail("event " + std::to_string(next + 1) + " of " + std::to_string(events.size())
             + " is no line of the file, in its order");
}

// The samples' times, as review tells them, at numbers about the events'.
void check_times(const std::vector<RunEvent>& events)
{
    const TimeSummary summary = summarise_times(events);
    for (const Pause& pause : summary.pauses)
        if (pause.to_us < pause.from_us)
            fail("a pause ends before it begins");
    std::vector<SampleNumber> numbers{0, 1, std::numeric_limits<SampleNumber>::max()};
    for (const RunEvent& event : events)
        for (SampleNumber d : {-1, 0, 1})
            if (event.number + d >= 0)
                numbers.push_back(event.number + d);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    const SampleNumber first = events.empty() ? 1 : std::max<SampleNumber>(events.front().number, 1);
    for (double given : {0.0, 4000.0}) {
        const SampleTimes times = sample_times(events, summary.rate_hz, given, first);
        if (!times.known)
            continue;
        long long before = std::numeric_limits<long long>::min();
        for (SampleNumber n : numbers) {
            const long long t = time_of(times, n);
            if (t < before)
                fail("sample " + std::to_string(n) + "'s time is before the one below it");
            before = t;
            duration_text(t);
        }
        const SampleNumber last = numbers.back();
        SampleNumber found = -1;
        if (!first_taken_at(times, time_of(times, first), first, last, found) || found != first)
            fail("the first sample taken at the first's time is not the first");
        // The time axis of a view, and the sample under a place on it.
        const double from_s = seconds_at(times, double(first - 1));
        const double to_s = seconds_at(times, double(std::min(last, first + 100'000) - 1));
        if (to_s < from_s)
            fail("a view's time axis runs backwards");
        for (AxisTime way : {AxisTime::from_start, AxisTime::clock})
            time_ticks(from_s, to_s, times.origin_us, 400, 7, way);
        const double x = x_at_seconds(times, (from_s + to_s) / 2, first - 1, std::min(last, first + 100'000) - 1);
        if (x < double(first - 1) || x > double(std::min(last, first + 100'000) - 1))
            fail("the sample under a place on the axis is outside the view");
    }
    pause_places(summary);
}

void read_time_file(const std::string& text)
{
    const std::string& folder = scratch_folder();
    const std::string path = in_folder(folder, time_file_name);
    write_file(path, text.data(), text.size());
    const std::size_t held_before = held_bytes();
    reset_peak();
    const RunTimes times = read_run_times(folder);
    const std::size_t taken = peak_bytes() - held_before;
    // The file is read as a stream, keeping its events: at most a few
    // times its size, and what is said of a few lines.
    if (base_bytes && taken > base_bytes + 16384 + 8 * text.size())
        fail("reading a time file of " + std::to_string(text.size()) + " bytes took " + std::to_string(taken) + " bytes");
    if (!base_bytes)
        base_bytes = taken;
    if (!times.present)
        fail("a time file that is there is said not to be");
    check_said_lines(times.said, {{path, lines_in(text)}});
    check_events_are_lines(text, times.events);
    check_times(times.events);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    read_time_file("1\t2026-12-17T16:58:03.123456Z\tstart\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    read_time_file(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
