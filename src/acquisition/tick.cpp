#include "acquisition/tick.h"

#include "acquisition/echo_line.h"
#include "acquisition/parse_sample_line.h"
#include "acquisition/run.h"
#include "acquisition/serial_port.h"

#include <QSerialPort>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace {

long now_ms()
{
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void warn_of_backlog(Run& run, std::size_t line_bytes)
{
    if (run.backlog.reported)
        return;
    const long long waiting = bytes_waiting(run);
    if (backlog_passes_one_second(run.backlog, now_ms(), waiting, static_cast<long>(line_bytes)))
        *run.messages << "serial port " << run.settings.COMPORT_no
                      << " sends faster than samples are taken: " << waiting
                      << " bytes are waiting; the plots and logs fall behind the device" << std::endl;
}

void take_sample(Run& run)
{
    std::string_view line;
    if (!run.port->isOpen() || !next_line(run, line))
        return;
    run.convertedArray = parse_sample_line(line.data(), line.size());
    warn_of_backlog(run, line.size());

    const std::string echo = echo_line(run.convertedArray);
    run.echo->write(echo.data(), static_cast<std::streamsize>(echo.size()));
    run.echo->flush();

    record_sample(run.logs, run.convertedArray, run.windows.plotno + 1, *run.messages);
    const Drawing drawing = add_sample(run.windows, run.convertedArray);
    show_sample(run.panels, drawing, run.windows);
}

}

void plot_data(Run& run)
{
    if (run.cond)
        take_sample(run);
    run.tick->start();
}

void plot_start(Run& run)
{
    // Start can be pressed while start-up still handles events, before the
    // port exists; opening it then discards what waited anyway.
    if (!run.port) {
        run.cond = true;
        return;
    }
    if (!run.port->isOpen() && !open_serial_port(run))
        return;
    run.cond = true;
    discard_pending_input(run);
}

void plot_stop(Run& run)
{
    run.cond = false;
}

void start_ticking(Run& run)
{
    run.tick = new QTimer(run.window);
    run.tick->setSingleShot(true);
    run.tick->setTimerType(Qt::PreciseTimer);
    run.tick->setInterval(1);
    QObject::connect(run.tick, &QTimer::timeout, run.window, [&run] { plot_data(run); });
    run.tick->start();
}
