// accel-plot: watch and record a three-axis accelerometer on a serial line.
#include "acquisition/serial_link.h"
#include "console/console.h"
#include "display/axis_ticks.h"
#include "main/dialogue.h"
#include "main/main_window.h"
#include "main/options.h"
#include "main/qt_messages.h"
#include "main/quit_on_signal.h"
#include "main/run.h"
#include "main/standard_streams.h"
#include "main/start_up.h"
#include "main/stop_signals.h"
#include "recording/log_lock.h"
#include "recording/recorder.h"
#include "recording/sample_logs.h"
#include "review/review_window.h"
#include "review/run_info.h"
#include "review/run_opening.h"
#include "review/stretch_csv.h"
#include "review/stretch_spectrogram.h"
#include "review/stretch_spectrum.h"
#include "review/time_reading.h"
#include "steady_ms.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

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

// Every sample taken goes into the logs before the end; a disk that takes
// long is said, and a signal meanwhile ends at once, the logs cut back to
// the records all three hold, saying what is not in them. The signal's
// number then; 0 when everything was written.
int write_what_is_left(Run& run)
{
    // The window closed while measuring: the run's time file says so.
    if (run.measuring.timed)
        record_time(run.recorder, {run.windows.plotno, utc_now_us(), TimeMark::stop});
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

// Says what is left to say and ends. A console that takes nothing more
// must not hold up the end: if a writer thread is still held up by it, the
// process ends without waiting for it.
int finish(Run& run, int status)
{
    const int signal = write_what_is_left(run);
    route_qt_messages(nullptr);
    if (signal != 0)
        status = 128 + signal;
    if (!end_console(run.console) || signal != 0)
        std::_Exit(status);
    return status;
}

// The run and its time file read without a window, what is wrong with them
// said as review says it; false if a log cannot be read.
bool read_without_a_window(const Options& options, Console& console, RecordedRun& run, RunTimes& times)
{
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    open_run(run, options.review_folder, options.use_cache, progress, stop);
    times = read_run_times(options.review_folder);
    for (const std::string& line : run.said)
        say(console, line);
    for (const std::string& line : times.said)
        say(console, line);
    return !run.unreadable;
}

// --review --info: what the run was, on standard output. Status 1 when
// nothing can be shown.
int print_run_info(const Options& options, Console& console)
{
    RecordedRun run;
    RunTimes times;
    if (!read_without_a_window(options, console, run, times))
        return 1;
    const RunShown shown = run_shown(run);
    const std::string text = run_info_text(run, shown, times);
    add_lines(console.echo, text, (long long)std::count(text.begin(), text.end(), '\n'));
    return shown.count > 0 ? 0 : 1;
}

// A run opened without a window for a stretch of it: the samples all three
// logs hold and each one's time (from the time file or --rate).
struct StretchSource {
    RunShown shown;
    RunTimes run_times;
    SampleTimes times;
};

// False, with what is wrong said, when there is nothing to write.
bool open_for_a_stretch(const Options& options, Console& console, StretchSource& source)
{
    RecordedRun run;
    if (!read_without_a_window(options, console, run, source.run_times))
        return false;
    source.shown = run_shown(run);
    if (source.shown.count == 0) {
        say(console, "nothing to write: no sample is in all three logs");
        return false;
    }
    const TimeSummary summary = summarise_times(source.run_times.events);
    source.times = sample_times(source.run_times.events, summary.rate_hz, options.rate_hz, source.shown.first);
    return true;
}

// --from or --to outside the run, said as review says it; true if so.
bool said_outside_the_run(const Options& options, Console& console, const RunShown& shown)
{
    if (!(options.from >= 0 && (options.from < shown.first || options.from > shown.last))
        && !(options.to >= 0 && (options.to < shown.first || options.to > shown.last)))
        return false;
    say(console, "the run holds samples " + grouped_digits(shown.first) + " to " + grouped_digits(shown.last) + ": "
                     + (options.from >= 0 ? "--from " + std::to_string(options.from) : std::string())
                     + (options.from >= 0 && options.to >= 0 ? " " : "")
                     + (options.to >= 0 ? "--to " + std::to_string(options.to) : std::string()) + " is outside it");
    return true;
}

// --review --csv: the stretch asked for, streamed from the logs; its
// numbers are checked against what the run holds, as review checks them.
int write_csv(const Options& options, Console& console)
{
    StretchSource source;
    if (!open_for_a_stretch(options, console, source))
        return 1;
    const RunShown& shown = source.shown;
    const SampleTimes& times = source.times;
    CsvRequest request;
    request.folder = options.review_folder;
    request.file = options.csv;
    request.from = options.from;
    request.to = options.to;
    if (options.from_s >= 0 || options.to_s >= 0) {
        if (!times.known) {
            say(console, source.run_times.present
                             ? "--from-time and --to-time need the run's rate: its data_time.txt does not tell it (give --rate HZ)"
                             : "--from-time and --to-time need the run's times: it has no data_time.txt (give --rate HZ)");
            return 2;
        }
        if (!samples_in_seconds(times, shown.first, shown.last, options.from_s, options.to_s, request.from, request.to)) {
            say(console, "no sample of the run is in the stretch asked for: it holds "
                             + duration_text(time_of(times, shown.last)) + " from its first sample");
            return 2;
        }
    } else if (said_outside_the_run(options, console, shown)) {
        return 2;
    }
    const CsvWritten written = write_stretch_csv(request, times);
    for (const std::string& line : written.said)
        say(console, line);
    return written.ok ? 0 : 1;
}

// The segments a spectrum of the stretch asked for is worked out from: 0,
// or the status to end with, what is wrong said (1: nothing to read; 2: the
// run's rate unknown, or a stretch outside the run).
int segments_asked(const Options& options, Console& console, const char* option, SpectrumRequest& request)
{
    StretchSource source;
    if (!open_for_a_stretch(options, console, source))
        return 1;
    const SampleTimes& times = source.times;
    if (!times.known || times.rate_hz <= 0) {
        say(console, std::string(option) + " needs the run's rate: "
                         + (source.run_times.present ? "its data_time.txt does not tell it (give --rate HZ)"
                                                     : "it has no data_time.txt (give --rate HZ)"));
        return 2;
    }
    if (said_outside_the_run(options, console, source.shown))
        return 2;
    request.folder = options.review_folder;
    request.from = options.from >= 0 ? options.from : source.shown.first;
    request.to = options.to >= 0 ? options.to : source.shown.last;
    request.segment = options.segment;
    request.rate_hz = times.rate_hz;
    request.breaks = pause_breaks(times);
    return 0;
}

// --review --spectrum-csv: each axis's density over the stretch asked for,
// streamed from the logs; what cannot be worked out is said with status 2.
int write_spectrum_csv(const Options& options, Console& console)
{
    SpectrumRequest request;
    if (const int status = segments_asked(options, console, "--spectrum-csv", request))
        return status;
    const StretchSpectrum spectrum = stretch_spectrum(request);
    for (const std::string& line : spectrum.said)
        say(console, line);
    if (!spectrum.ok)
        return 1;
    if (spectrum.segments == 0) {
        say(console, spectrum_too_short_text(spectrum, options.segment));
        return 2;
    }
    const std::string text = spectrum_text(spectrum, options.segment, request.rate_hz);
    LogFile out(std::fopen(options.spectrum_csv.c_str(), "wb"));
    const bool wrote = out && std::fwrite(text.data(), 1, text.size(), out.get()) == text.size();
    const int error = errno;
    const bool closed = out && std::fclose(out.release()) == 0;
    if (!wrote || !closed) {
        say(console, "cannot write " + options.spectrum_csv + ": " + std::strerror(wrote ? errno : error));
        return 1;
    }
    return 0;
}

// --review --spectrogram-csv: each segment's density over the stretch asked
// for, streamed from the logs, if it holds no more segments than a script
// can be handed.
int write_spectrogram_csv(const Options& options, Console& console)
{
    SpectrumRequest request;
    if (const int status = segments_asked(options, console, "--spectrogram-csv", request))
        return status;
    const long long most = segments_in(request.to - request.from + 1, options.segment);
    if (most > most_spectrogram_segments) {
        say(console, "samples " + grouped_digits(request.from) + " to " + grouped_digits(request.to) + " hold up to "
                         + grouped_digits(most) + " segments of " + grouped_digits(options.segment)
                         + ": --spectrogram-csv writes at most 10,000 (give a shorter stretch or a longer --segment)");
        return 2;
    }
    LogFile out(std::fopen(options.spectrogram_csv.c_str(), "wb"));
    if (!out) {
        say(console, "cannot write " + options.spectrogram_csv + ": " + std::strerror(errno));
        return 1;
    }
    const SegmentsRead read = write_spectrogram_text(request, out.get());
    const bool failed = std::ferror(out.get()) != 0;
    const int error = errno;
    const bool closed = std::fclose(out.release()) == 0;
    for (const std::string& line : read.said)
        say(console, line);
    if (failed || !closed) {
        say(console, "cannot write " + options.spectrogram_csv + ": " + std::strerror(failed ? error : errno));
        return 1;
    }
    if (!read.ok)
        return 1;
    if (segments_in(read.samples, options.segment) == 0) {
        std::remove(options.spectrogram_csv.c_str());
        say(console, spectrum_too_short_text(read.samples, read.first, read.last, options.segment));
        return 2;
    }
    return 0;
}

// --review: no port, no questions, no lock, nothing written but the picture
// asked for.
int look_at_a_recorded_run(const Options& options, const ClosedStreams& closed)
{
    Console console;
    open_console(console);
    route_qt_messages(&console.messages);
    if (closed.output)
        say_echo_lost(console, EPIPE);
    if (options.info || !options.csv.empty() || !options.spectrum_csv.empty() || !options.spectrogram_csv.empty()) {
        const int status = options.info                     ? print_run_info(options, console)
                           : !options.csv.empty()          ? write_csv(options, console)
                           : !options.spectrum_csv.empty() ? write_spectrum_csv(options, console)
                                                           : write_spectrogram_csv(options, console);
        route_qt_messages(nullptr);
        if (!end_console(console))
            std::_Exit(status);
        return status;
    }
    ReviewRequest request;
    request.folder = options.review_folder;
    request.from = options.from;
    request.to = options.to;
    request.png = options.png;
    request.use_cache = options.use_cache;
    request.rate_hz = options.rate_hz;
    request.range_g = options.range_g;
    request.spectrum = options.spectrum;
    request.spectrogram = options.spectrogram;
    request.segment = options.segment;
    std::unique_ptr<QWidget> window(create_main_window());
    const int status = review_run(request, console, window.get(), add_status_area(window.get()));
    window.reset();
    route_qt_messages(nullptr);
    if (!end_console(console))
        std::_Exit(status);
    return status;
}

}

int main(int argc, char** argv)
{
    const ClosedStreams closed = claim_standard_streams();
    const Options options = read_options(std::vector<std::string>(argv, argv + argc));
    if (!options.error.empty()) {
        std::cerr << "accel-plot: " << options.error << " (accel-plot --help lists the options)" << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << options.help_text;
        return 0;
    }
    if (options.version) {
        std::cout << "accel-plot " << ACCEL_PLOT_VERSION << std::endl;
        return 0;
    }
    if (options.list_ports) {
        std::cout << serial_port_listing();
        return 0;
    }

    keep_going_when_writes_fail();
    catch_qt_messages();
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    if (options.review)
        return look_at_a_recorded_run(options, closed);
    // Declared before the window: the window's children call back into the
    // run (the tick, the buttons, the port), so the run must outlive them,
    // and locals are destroyed in reverse order.
    Run run;
    open_console(run.console);
    route_qt_messages(&run.console.messages);
    if (closed.output)
        say_echo_lost(run.console, EPIPE);
    std::unique_ptr<QWidget> window(create_main_window());
    run.window = window.get();
    const LogLock lock = lock_logs();
    const std::string about_lock = lock_message(lock);
    if (!about_lock.empty())
        say(run.console, about_lock);
    flush_console(run.console);
    if (!may_record(lock))
        return finish(run, 1);

    std::ostringstream dialogue_messages;
    auto settings = hold_dialogue(std::cin, std::cout, dialogue_messages, options.given, !input_is_terminal());
    say(run.console, dialogue_messages.str());
    flush_console(run.console);
    if (!settings)
        return finish(run, 1);
    std::cout.flush();
    run.measuring.spectrum = make_live_spectrum(options.segment, options.average_s, options.rate_hz);
    run.spectrum_first = options.spectrum;
    run.spectrogram_first = options.spectrogram;
    if (!bring_up(run, *settings, options.range_g, options.page))
        return finish(run, 1);
    if (auto failure = quit_on_signal())
        say(run.console, *failure);
    return finish(run, app.exec());
}
