// accel-plot: watch and record a three-axis accelerometer on a serial line.
#include "acquisition/serial_link.h"
#include "main/dialogue.h"
#include "main/main_window.h"
#include "main/options.h"
#include "main/quit_on_signal.h"
#include "main/run.h"
#include "main/start_up.h"
#include "recording/log_lock.h"

#include <QApplication>
#include <QWidget>

#include <csignal>
#include <iostream>
#include <memory>

#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv)
{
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

    // A console that goes away (the echo piped into `head`) is told by the
    // echo and measuring goes on; the signal would end the program unheard.
    std::signal(SIGPIPE, SIG_IGN);
    // A log past the file size limit is a log that cannot be written, said
    // once, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    // Declared before the window: the window's children call back into the
    // run (the tick, the buttons, the port), so the run must outlive them,
    // and locals are destroyed in reverse order.
    Run run;
    std::unique_ptr<QWidget> window(create_main_window());
    run.window = window.get();
    const LogLock lock = lock_logs();
    if (!lock.held) {
        *run.console.messages << "another accel-plot is recording in this folder (process " << lock.holder << ")"
                              << std::endl;
        return 1;
    }
    empty_logs(run.logs, *run.console.messages);

    auto settings = hold_dialogue(std::cin, std::cout, *run.console.messages, options.given);
    if (!settings)
        return 1;
    std::cout.flush();
    run.console.echo_fd = nonblocking_standard_output();
    if (!bring_up(run, *settings))
        return 1;
    if (auto failure = quit_on_signal())
        *run.console.messages << *failure << std::endl;
    const int status = app.exec();
    // What the console takes now of the echo, and what it missed; a console
    // that takes nothing more must not hold up the end.
    pollfd err{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&err, 1, 0) == 1 && (err.revents & POLLOUT))
        end_echo(run.console);
    return status;
}
