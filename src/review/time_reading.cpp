#include "review/time_reading.h"

#include "run_files/log_reading.h"
#include "run_files/log_source.h"
#include "run_files/run_file_names.h"
#include "review/run_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Events kept at most, some 90 days of a mark a second (320 MB): past it
// the rest is said and left out.
constexpr std::size_t most_time_events = 8'000'000;

bool steady(const TimeEvent& event)
{
    return event.mono_us != unknown_clock;
}

// b may follow a: numbers never fall, and time never goes back, on the
// steady clock where both lines give it, else on the wall clock.
bool in_order(const TimeEvent& a, const TimeEvent& b)
{
    return a.number <= b.number && (steady(a) && steady(b) ? a.mono_us <= b.mono_us : a.utc_us <= b.utc_us);
}

// A wall clock and a steady one part by their rates' drift (a wall clock
// slewed by NTP, at most 0.05 %): a step is that and a second or more.
bool stepped(long long wall_us, long long passed_us)
{
    return std::llabs(wall_us - passed_us) >= std::max<long long>(1'000'000, std::llabs(passed_us) / 2000);
}

void say_line(TimeLines& lines, long long line, const std::string& what)
{
    if (int(lines.times.said.size()) < problems_said)
        lines.times.said.push_back("line " + std::to_string(line) + ": " + what);
    else
        ++lines.more_said;
}

// The time that passed from `before` to `event`, where the wall clock was
// set back between them and no steady clock tells it: their samples at the
// rate of the last two marks of the stretch, none if it is not known.
long long passed_over_set_back(const std::vector<RunEvent>& events, const TimeEvent& event)
{
    const RunEvent& before = events.back();
    if (event.mark == TimeMark::start || event.mark == TimeMark::back)
        return 0;
    const RunEvent* marks[2] = {};
    for (auto at = events.rbegin(); at != events.rend() && !marks[1]; ++at) {
        if (at->mark == TimeMark::start || at->mark == TimeMark::back)
            break;
        if (at->mark == TimeMark::at)
            (marks[0] ? marks[1] : marks[0]) = &*at;
    }
    if (!marks[1] || marks[0]->time_us <= marks[1]->time_us || marks[0]->number <= marks[1]->number)
        return 0;
    const double us_per_sample =
        double(marks[0]->time_us - marks[1]->time_us) / double(marks[0]->number - marks[1]->number);
    // Held within some 3000 years: any more is no run's.
    return (long long)std::clamp(double(event.number - before.number) * us_per_sample, 0.0, 1e17);
}

// 9999-12-31T23:59:59.999999Z, the last time a line can give.
constexpr long long last_time_us = 253'402'300'799'999'999;

void accept(TimeLines& lines, TimeEvent event)
{
    std::vector<RunEvent>& events = lines.times.events;
    if (events.size() >= most_time_events)
        return;
    if (steady(event)) {
        if (!lines.anchored) {
            lines.anchored = true;
            lines.anchor = event;
            lines.anchor.time_us = event.utc_us + lines.offset_us;
        }
        event = on_run_clock(lines.anchor, event);
        lines.offset_us = event.time_us - event.utc_us;
    } else {
        event.time_us = event.utc_us + lines.offset_us;
        // A wall clock set back is a new origin: the run's clock goes on.
        if (lines.any && event.time_us < lines.last.time_us) {
            const long long placed = std::max(events.back().time_us,
                                              std::min(events.back().time_us + passed_over_set_back(events, event), last_time_us));
            lines.offset_us += placed - event.time_us;
            event.time_us = placed;
        }
    }
    if (lines.any) {
        const long long wall = event.utc_us - lines.last.utc_us, passed = event.time_us - lines.last.time_us;
        if (stepped(wall, passed))
            lines.times.steps.push_back({event.number, event.time_us, wall - passed});
    }
    lines.any = true;
    lines.last = event;
    events.push_back({event.number, event.time_us, event.mark});
}

// The line that waits, judged by the lines around it: left out only where
// it disagrees with them while they agree with each other.
void judge_waiting(TimeLines& lines, const TimeEvent* next)
{
    if (!lines.pending)
        return;
    lines.pending = false;
    const TimeEvent& event = lines.waiting;
    const TimeEvent* before = lines.any ? &lines.last : nullptr;
    const bool after_before = !before || in_order(*before, event);
    const bool before_next = !next || in_order(event, *next);
    const bool around_agree = before && next && in_order(*before, *next);
    const char* fault = nullptr;
    if ((!after_before || !before_next) && around_agree)
        fault = "a sample number or a time out of order with the lines around it";
    else if (!after_before && event.number < before->number)
        fault = "a sample number below the line above's";
    else if (!after_before && steady(*before) && steady(event))
        fault = "a steady clock's time before the line above's";
    else if (around_agree && steady(*before) && steady(event) && steady(*next)
             && stepped(event.utc_us - before->utc_us, event.mono_us - before->mono_us)
             && stepped(next->utc_us - event.utc_us, next->mono_us - event.mono_us)
             && !stepped(next->utc_us - before->utc_us, next->mono_us - before->mono_us))
        fault = "a wall-clock time out of step with the lines around it";
    if (fault)
        say_line(lines, lines.waiting_line, fault);
    else
        accept(lines, event);
}

void take_line(TimeLines& lines, std::string_view text)
{
    ++lines.line;
    TimeEvent event;
    if (const char* fault = read_time_line(text, event)) {
        say_line(lines, lines.line, fault);
        return;
    }
    judge_waiting(lines, &event);
    lines.pending = true;
    lines.waiting = event;
    lines.waiting_line = lines.line;
}

}

void take_time_text(TimeLines& lines, const char* data, std::size_t size)
{
    std::string_view text(data, size);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == text.npos) {
            // A line this long is no event: its start is enough to say so.
            if (lines.held.size() < 4096)
                lines.held.append(text.substr(0, 4096 - lines.held.size()));
            return;
        }
        if (lines.held.empty()) {
            take_line(lines, text.substr(0, end));
        } else {
            lines.held.append(text.substr(0, std::min<std::size_t>(end, 4096)));
            take_line(lines, lines.held);
            lines.held.clear();
        }
        text.remove_prefix(end + 1);
    }
}

void end_time_text(TimeLines& lines)
{
    // A last line without its end is that of a run still being recorded, or
    // cut short: left out without a word, as a log's.
    lines.held.clear();
    judge_waiting(lines, nullptr);
    if (lines.more_said > 0)
        lines.times.said.push_back(std::to_string(lines.more_said) + " more lines like these");
    if (lines.times.events.size() >= most_time_events)
        lines.times.said.push_back("more than " + std::to_string(most_time_events)
                                   + " events: those past them are left out");
}

RunTimes read_run_times(const std::string& folder)
{
    RunTimes times;
    const std::string path = in_folder(folder, time_file_name);
    int error = 0;
    LogFile file(open_log_to_read(path.c_str(), error));
    if (!file) {
        if (error != ENOENT)
            times.said.push_back(cannot_read_text(path, error));
        return times;
    }
    TimeLines lines;
    // Room for the events a file of its size may hold, taken only as they
    // come: the events are never copied to a larger place.
    const long long bytes = log_bytes(path.c_str());
    if (bytes > 0)
        lines.times.events.reserve(std::min<std::size_t>(std::size_t(bytes / 30) + 16, most_time_events));
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        take_time_text(lines, buffer, got);
    if (std::ferror(file.get())) {
        RunTimes unread;
        unread.said.push_back(cannot_read_text(path, errno ? errno : EIO));
        return unread;
    }
    end_time_text(lines);
    for (std::string& problem : lines.times.said)
        problem = path + (problem.rfind("line ", 0) == 0 ? " " : ": ") + problem;
    lines.times.present = true;
    return std::move(lines.times);
}
