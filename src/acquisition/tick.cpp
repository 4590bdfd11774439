#include "acquisition/tick.h"

#include "acquisition/echo_line.h"
#include "acquisition/parse_sample_line.h"
#include "acquisition/serial_port.h"
#include "main/run.h"

#include <QSerialPort>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace {

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void warn_of_backlog(Run& run, std::size_t line_bytes)
{
    const long long waiting = bytes_waiting(run);
    if (backlog_passes_one_second(run.backlog, now_ms(), static_cast<long>(line_bytes), waiting,
                                  line_waiting(run.received)))
        *run.messages << "serial port " << run.settings.COMPORT_no
                      << " sends faster than samples are taken: " << waiting
                      << " bytes are waiting; the plots and logs fall behind the device" << std::endl;
}

void echo_sample(Run& run)
{
    if (run.echo_lost)
        return;
    const std::string echo = echo_line(run.convertedArray);
    run.echo->write(echo.data(), static_cast<std::streamsize>(echo.size()));
    run.echo->flush();
    if (!run.echo->good()) {
        run.echo_lost = true;
        *run.messages << "standard output is closed: samples are no longer echoed"
                      << " (measuring, the logs and the plots go on)" << std::endl;
    }
}

void take_sample(Run& run)
{
    std::string_view line;
    if (!next_line(run, line))
        return;
    run.convertedArray = sample_of_line(line);
    warn_of_backlog(run, line.size());
    echo_sample(run);
    record_sample(run.logs, run.convertedArray, run.windows.plotno + 1, *run.messages);
    const Drawing drawing = add_sample(run.windows, run.convertedArray);
    show_sample(run.panels, drawing, run.windows);
}

}

void plot_data(Run& run)
{
    if (run.port_lost)
        close_lost_port(run);
    if (run.cond)
        take_sample(run);
    // Said once the last line received before the loss has been taken.
    if (run.port_lost && (!run.cond || !line_waiting(run.received)))
        report_lost_port(run);
    paint_when_due(run.panels, now_ms());
}

void plot_start(Run& run)
{
    // Start can be pressed while start-up still handles events, before the
    // port exists; opening it then discards what waited anyway.
    if (!run.port) {
        run.cond = true;
        return;
    }
    if (run.port_lost)
        report_lost_port(run);
    if (!run.port->isOpen() && !open_serial_port(run))
        return;
    run.cond = true;
    discard_pending_input(run);
    backlog_dropped(run.backlog);
}

void plot_stop(Run& run)
{
    run.cond = false;
    pause_backlog_watch(run.backlog);
}

void start_ticking(Run& run)
{
    // A timer that repeats every millisecond, not one re-armed at the end
    // of each tick: Qt rounds what is left of a wait up to a whole
    // millisecond whenever something else wakes the loop, so a re-armed
    // tick slips by up to a millisecond for every line the device sends.
    // Qt never queues a second tick behind a late one, so one tick is
    // still pending or running at any time.
    run.tick = new QTimer(run.window);
    run.tick->setSingleShot(false);
    run.tick->setTimerType(Qt::PreciseTimer);
    run.tick->setInterval(1);
    QObject::connect(run.tick, &QTimer::timeout, run.window, [&run] { plot_data(run); });
    run.tick->start();
}
