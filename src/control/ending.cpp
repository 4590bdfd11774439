#include "control/ending.h"

#include "console/console.h"
#include "control/run.h"
#include "control/stop_requests/stop_signals.h"
#include "recording/recorder.h"
#include "steady_ms.h"

#include <optional>
#include <string>

namespace {

// How long a forced end waits for the disk before saying that it does not
// answer.
constexpr int answer_wait_ms = 500;

// The samples that are not in the logs once the writing has ended, or is
// held to end where it stands ("samples A to B are"), if any.
std::optional<std::string> not_in_the_logs(Recorder& recorder)
{
    const LogsLag lag = logs_lag(recorder);
    if (lag.newest_handed <= lag.in_all)
        return std::nullopt;
    return samples_between(lag.in_all + 1, lag.newest_handed);
}

}

int write_what_is_left(Run& run)
{
    // The window closed while measuring: the run's time file says so.
    if (run.measuring.timed)
        record_time(run.recorder, event_now(run.windows.plotno, TimeMark::stop));
    note_signals_while_ending();
    const double began = steady_ms();
    bool said = false;
    while (!finish_recording(run.recorder, 10)) {
        if (!said && steady_ms() - began > 1000.0) {
            said = true;
            const LogsLag lag = logs_lag(run.recorder);
            say(run.console, lag.waiting > 0
                    ? "writing " + std::to_string(lag.waiting) + " samples to the logs before ending"
                    : "waiting for the disk holding the logs before ending (" + what_the_logs_hold(lag) + ")");
        }
        if (const int number = signal_came(0)) {
            if (end_recording_now(run.recorder, answer_wait_ms)) {
                if (const auto lost = not_in_the_logs(run.recorder))
                    say(run.console, *lost + " not in the logs: the program was ended before they were written");
            } else {
                // A call the system holds cannot be taken back: the process
                // cannot end before it returns.
                say(run.console, "the disk holding the logs does not answer: the program ends once it does ("
                                     + what_the_logs_hold(logs_lag(run.recorder)) + ")");
                flush_console(run.console);
                end_recording_now(run.recorder, -1);
            }
            return number;
        }
        flush_console(run.console);
    }
    return 0;
}

