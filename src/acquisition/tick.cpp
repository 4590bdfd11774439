#include "acquisition/tick.h"

#include "acquisition/echo_line.h"
#include "acquisition/parse_sample_line.h"
#include "acquisition/run.h"
#include "acquisition/serial_port.h"

#include <QSerialPort>
#include <QTimer>
#include <QWidget>

namespace {

void take_sample(Run& run)
{
    QByteArray line;
    if (!run.port->isOpen() || !next_line(*run.port, line))
        return;
    run.convertedArray = parse_sample_line(line.constData(), static_cast<std::size_t>(line.size()));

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
    if (!run.port->isOpen() && !open_serial_port(run))
        return;
    run.cond = true;
    discard_pending_input(*run.port);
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
