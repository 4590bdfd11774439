// accel-plot: watch and record a three-axis accelerometer on a serial line.
#include "acquisition/serial_port/serial_link.h"
#include "console/console.h"
#include "control/bring_up.h"
#include "control/ending.h"
#include "control/run.h"
#include "control/stop_requests/stop_signals.h"
#include "display/panels/main_window.h"
#include "main/start_up/dialogue.h"
#include "main/options.h"
#include "main/qt_messages.h"
#include "main/quit_on_signal.h"
#include "main/window_system.h"
#include "main/start_up/standard_streams.h"
#include "recording/log_lock.h"
#include "review/review_texts.h"
#include "review/spectra/review_commands.h"
#include "review/window/review_window.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

// Says what is left to say and ends. A console that takes nothing more
// must not hold up the end: if a writer thread is still held up by it, the
// process ends without waiting for it.
int end_with(Console& console, int status, int signal = 0)
{
    route_qt_messages(nullptr);
    if (signal != 0)
        status = 128 + signal;
    if (!end_console(console) || signal != 0)
        std::_Exit(status);
    return status;
}

// A review of a folder that is not there is said once, before anything
// is read.
bool say_missing_folder(Console& console, const ReviewRequest& request)
{
    const std::string missing = missing_folder_text(request.folder);
    if (!missing.empty())
        say(console, missing);
    return !missing.empty();
}

int finish(Run& run, int status)
{
    const int signal = write_what_is_left(run);
    return end_with(run.console, status, signal);
}

// --info, --csv, --spectrum-csv, --spectrogram-csv: no window, no display,
// no Qt at all. A standard output that fails cuts --info short: status 1.
// Ctrl+C (or SIGTERM, SIGHUP) ends the work early, said, and leaves nothing
// under the output's name.
int write_without_a_window(const Options& options, const ClosedStreams& closed)
{
    Console console;
    open_console(console);
    console.echo_lost_means = "what --info prints is cut short";
    if (closed.output)
        say_echo_lost(console, EPIPE);
    const ReviewRequest& request = options.request;
    if (say_missing_folder(console, request))
        return end_with(console, 1);
    std::atomic<bool> stop{false}, done{false};
    std::atomic<int> signal{0};
    if (auto failure = catch_stop_requests())
        say(console, *failure);
    std::thread watcher([&] {
        while (!done)
            if (const int number = signal_came(100)) {
                signal = number;
                stop = true;
                return;
            }
    });
    int status = write_review_output(request, console, stop);
    done = true;
    watcher.join();
    if (signal != 0)
        say(console, "stopped by signal " + std::to_string(signal.load()) + ": "
                         + (request.output == Output::info ? std::string("nothing printed")
                                                          : request.output_file + " is not written"));
    const bool ended = end_console(console);
    if (console.echo_lost && request.output == Output::info)
        status = std::max(status, 1);
    if (signal != 0)
        status = 128 + signal;
    if (!ended)
        std::_Exit(status);
    return status;
}

// --review in a window: no port, no questions, no lock, nothing written but
// what is asked for.
int look_at_a_recorded_run(const Options& options, const ClosedStreams& closed)
{
    Console console;
    open_console(console);
    route_qt_messages(&console.messages);
    if (closed.output)
        say_echo_lost(console, EPIPE);
    const ReviewRequest& request = options.request;
    if (say_missing_folder(console, request))
        return end_with(console, 1);
    std::unique_ptr<QWidget> window(create_main_window(request.size, true));
    const int status = review_run(request, console, window.get(), add_status_area(window.get()));
    window.reset();
    return end_with(console, status);
}

// Live: the lock on the folder, the dialogue, then the window until it is
// closed.
int watch_live(const Options& options, const ClosedStreams& closed)
{
    // Declared before the window: the window's children call back into the
    // run (the tick, the buttons, the port), so the run must outlive them,
    // and locals are destroyed in reverse order.
    Run run;
    open_console(run.console);
    route_qt_messages(&run.console.messages);
    if (closed.output)
        say_echo_lost(run.console, EPIPE);
    const ReviewRequest& shown = options.request;
    std::unique_ptr<QWidget> window(create_main_window(shown.size, shown.size_given));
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
    run.measuring.spectrum = make_live_spectrum(shown.segment, options.average_s, shown.rate_hz);
    run.measuring.spectrum.band = Band{shown.band_low_hz, shown.band_high_hz};
    run.measuring.spectrum.machine = machine_class_named(shown.machine);
    run.first_view = shown.view;
    run.follows_size = shown.size_given;
    if (!bring_up(run, *settings, shown.range_g, options.page))
        return finish(run, 1);
    if (auto failure = quit_on_signal())
        say(run.console, *failure);
    return finish(run, QApplication::exec());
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
    if (options.review && options.request.output != Output::window)
        return write_without_a_window(options, closed);
    // A script's picture needs no display: drawn offscreen where there is none.
    if (options.review && !options.request.png.empty() && !window_system_present())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    catch_qt_messages();
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    return options.review ? look_at_a_recorded_run(options, closed) : watch_live(options, closed);
}
