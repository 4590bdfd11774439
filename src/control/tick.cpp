#include "control/tick.h"

#include "acquisition/parse_sample_line.h"
#include "acquisition/serial_port/serial_link.h"
#include "console/console.h"
#include "console/echo_line.h"
#include "control/measuring.h"
#include "control/start_stop.h"
#include "display/panels/plot_panels.h"
#include "display/sample_windows.h"
#include "run_files/format_value.h"
#include "recording/recorder.h"
#include "steady_ms.h"

#include <cmath>

namespace {

// The time file is told, and a held picture keeps what it was told for the
// times of its samples.
void tell_time(Measuring& measuring, Recorder& recorder, const TimeEvent& event)
{
    record_time(recorder, event);
    // Kept on the run's clock, as review reads them, for a held page's times.
    measuring.time_events.push_back(measuring.time_events.empty() ? event
                                                                  : on_run_clock(measuring.time_events.front(), event));
}

void warn_of_backlog(Measuring& measuring, const SerialLink& link, Console& console, std::size_t line_bytes,
                     double now)
{
    const long long untaken = untaken_bytes(link);
    if (backlog_passes_one_second(measuring.backlog, now, static_cast<long>(line_bytes), untaken,
                                  has_whole_line(link.received)))
        say(console, "serial port " + link.settings.COMPORT_no + " sends faster than samples are taken: "
                         + std::to_string(untaken) + " bytes are waiting; the plots and logs fall behind the device");
}

// The first sample of the run that the plots cannot show, said once: its
// marks show the rest.
void warn_of_off_scale(Measuring& measuring, Console& console, SampleNumber number, double range_g)
{
    const Sample& sample = measuring.convertedArray;
    const double values[3] = {sample.x, sample.y, sample.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(values[axis]) > range_g) {
            measuring.said_off_scale = true;
            say(console, "sample " + std::to_string(number) + " is off the plots' scale (" + "XYZ"[axis] + " = "
                             + format_value(values[axis]) + " g); the logs hold the value");
            return;
        }
    }
}

void take_sample(Measuring& measuring, const SerialLink& link, Console& console, Recorder& recorder,
                 SampleWindows& windows, PlotPanels& panels, std::string_view line, double now)
{
    const DeviceLine parsed = read_device_line(line);
    measuring.convertedArray = parsed.sample;
    const SampleNumber number = windows.plotno + 1;
    if (auto said = unreadable_line_message(measuring.unreadable, parsed, line, number, now))
        say(console, *said);
    if (!measuring.said_off_scale)
        warn_of_off_scale(measuring, console, number, panels.range_g);
    warn_of_backlog(measuring, link, console, line.size(), now);
    echo_sample(console, measuring.convertedArray);
    record_sample(recorder, measuring.convertedArray, number, now);
    note_sample_spread(measuring.status, measuring.convertedArray, now);
    const double values[3] = {measuring.convertedArray.x, measuring.convertedArray.y, measuring.convertedArray.z};
    add_live_sample(measuring.spectrum, values, now);
    note_drawing(panels, add_sample(windows, measuring.convertedArray));
}

// The time file is told when measuring begins and ends, and why: Start,
// Stop, the device lost or back. Stop pressed while a lost device is
// awaited ends that wait, as a stop.
void note_measuring(Measuring& measuring, Recorder& recorder, SampleNumber taken)
{
    TimeEvent event;
    if (measuring.cond != measuring.timed) {
        measuring.timed = measuring.cond;
        if (measuring.cond) {
            event = event_now(taken + 1, measuring.timed_lost ? TimeMark::back : TimeMark::start);
            measuring.timed_lost = false;
            measuring.next_time_mark_ms = 0;
        } else {
            measuring.timed_lost = measuring.awaiting_device;
            event = event_now(taken, measuring.timed_lost ? TimeMark::lost : TimeMark::stop);
        }
    } else if (!measuring.cond && measuring.timed_lost && !measuring.awaiting_device) {
        measuring.timed_lost = false;
        event = event_now(taken, TimeMark::stop);
    } else {
        return;
    }
    tell_time(measuring, recorder, event);
}

// Says once when the logs fall more than a second behind the samples taken
// (a slow or stalled disk), and once when they have caught up: when the
// oldest sample waiting is less than a second old again, which comes also
// while a fast device keeps samples waiting.
void watch_logs(Measuring& measuring, Recorder& recorder, Console& console, double now)
{
    const LogsLag lag = logs_lag(recorder);
    const bool behind = lag.waiting > 0 && now - lag.oldest_ms > 1000.0;
    if (!measuring.said_logs_behind && behind) {
        measuring.said_logs_behind = true;
        say(console, "the logs fall behind: " + std::to_string(lag.waiting) + " samples wait to be written");
    } else if (measuring.said_logs_behind && (lag.waiting == 0 || now - lag.oldest_ms < 1000.0)) {
        measuring.said_logs_behind = false;
        say(console, "the logs have caught up");
    }
}

}

bool plot_data(Measuring& measuring, SerialLink& link, Console& console, Recorder& recorder,
               SampleWindows& windows, PlotPanels& panels)
{
    note_measuring(measuring, recorder, windows.plotno);
    device_loss(link);
    // With no whole line left from before, the first line of these bytes
    // came since the last look: its time is now, to within the polling.
    const bool caught_up = !has_whole_line(link.received);
    pull_arrived(link);
    const TimeEvent pulled = event_now(0, TimeMark::at);
    bool over_budget = false;
    const double began = steady_ms();
    if (measuring.cond) {
        std::string_view line;
        double now = began;
        bool first = true;
        // A full queue for the logs (a slow disk) leaves lines in the link.
        while (recorder_has_room(recorder) && next_line(link, line)) {
            if (first && caught_up && began >= measuring.next_time_mark_ms) {
                TimeEvent at = pulled;
                at.number = windows.plotno + 1;
                tell_time(measuring, recorder, at);
                measuring.next_time_mark_ms = began + 1000.0;
            }
            first = false;
            take_sample(measuring, link, console, recorder, windows, panels, line, now);
            now = steady_ms();
            if (now - began >= tick_budget_ms) {
                over_budget = untaken_bytes(link) > 0;
                break;
            }
        }
        age_live_spectrum(measuring.spectrum, steady_ms());
    } else {
        drop_arrived_input(link);
    }
    watch_logs(measuring, recorder, console, steady_ms());
    flush_console(console);
    const bool whole = echo_whole(console);
    if (whole != measuring.told_echo_whole) {
        measuring.told_echo_whole = whole;
        note_echo(recorder, whole);
    }
    // Said once the last line received before the loss has been taken.
    const DeviceLoss loss = device_loss(link);
    if (loss.lost && (!measuring.cond || !loss.lines_waiting))
        stop_for_lost_device(measuring, link, console, steady_ms());
    reopen_when_back(measuring, link, console, windows.plotno + 1, steady_ms());
    note_measuring(measuring, recorder, windows.plotno);
    paint_when_due(panels, windows, steady_ms());
    return over_budget;
}
