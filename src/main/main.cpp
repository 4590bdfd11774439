// accel-plot: watch and record a three-axis accelerometer on a serial line.
#include "main/dialogue.h"
#include "main/main_window.h"
#include "main/quit_on_signal.h"
#include "main/run.h"
#include "main/start_up.h"

#include <QApplication>
#include <QWidget>

#include <csignal>
#include <memory>

#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A console that goes away (the echo piped into `head`) is told by the
    // echo and measuring goes on; the signal would end the program unheard.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    // Declared before the window: the window's children call back into the
    // run (the tick, the buttons, the port), so the run must outlive them,
    // and locals are destroyed in reverse order.
    Run run;
    std::unique_ptr<QWidget> window(create_main_window());
    run.window = window.get();
    empty_logs(run.logs, *run.console.messages);

    auto settings = hold_dialogue(std::cin, std::cout, *run.console.messages);
    if (!settings)
        return 1;
    std::cout.flush();
    run.console.echo_fd = nonblocking_standard_output();
    if (!bring_up(run, *settings))
        return 1;
    quit_on_signal();
    const int status = app.exec();
    // What the console takes now of the echo, and what it missed; a console
    // that takes nothing more must not hold up the end.
    pollfd err{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&err, 1, 0) == 1 && (err.revents & POLLOUT))
        end_echo(run.console);
    return status;
}
