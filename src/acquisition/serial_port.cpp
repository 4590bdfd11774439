#include "acquisition/serial_port.h"

#include "acquisition/run.h"

#include <QSerialPort>
#include <QWidget>

namespace {

// Minutes of backlog at any real line rate, yet a bound on memory when a
// device sends faster than samples are taken.
constexpr qint64 read_buffer_size = 8 * 1024 * 1024;

QString port_name(const Run& run)
{
    return QString::fromLocal8Bit(run.settings.COMPORT_no.c_str());
}

// A device unplugged or gone: say so once, stop measuring, keep the window.
void lose_port(Run& run)
{
    if (!run.port->isOpen())
        return;
    *run.messages << "lost serial port " << run.settings.COMPORT_no << ": "
                  << run.port->errorString().toLocal8Bit().constData()
                  << " (measuring stopped; press Start to reopen it)" << std::endl;
    run.port->close();
    run.port->clearError();
    run.cond = false;
}

}

bool open_serial_port(Run& run)
{
    if (!run.port) {
        run.port = new QSerialPort(run.window);
        run.port->setPortName(port_name(run));
        run.port->setBaudRate(run.settings.br);
        run.port->setReadBufferSize(read_buffer_size);
        QObject::connect(run.port, &QSerialPort::errorOccurred, run.window,
                         [&run](QSerialPort::SerialPortError error) {
                             if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
                                 lose_port(run);
                         });
    }
    if (!run.port->open(QIODevice::ReadOnly)) {
        *run.messages << "cannot open serial port " << run.settings.COMPORT_no << ": "
                      << run.port->errorString().toLocal8Bit().constData() << std::endl;
        run.port->clearError();
        return false;
    }
    discard_pending_input(*run.port);
    return true;
}

void discard_pending_input(QSerialPort& port)
{
    // clear() drops the device's queue; skip() what Qt has already buffered.
    port.clear(QSerialPort::Input);
    port.skip(port.bytesAvailable());
}

bool next_line(QSerialPort& port, QByteArray& line)
{
    if (port.canReadLine()) {
        line = port.readLine(max_line_length);
        return true;
    }
    if (port.bytesAvailable() >= max_line_length) {
        line = port.read(max_line_length);
        return true;
    }
    return false;
}
