#include "acquisition/serial_port.h"

#include "acquisition/run.h"

#include <QSerialPort>
#include <QWidget>

#include <algorithm>

namespace {

// The backlog is held in run.received; Qt only holds what arrives between
// two ticks. When both are full, Qt stops reading and the device waits.
constexpr qint64 read_buffer_size = 64 * 1024;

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
    discard_pending_input(run);
    return true;
}

void discard_pending_input(Run& run)
{
    // clear() drops the device's queue; skip() what Qt has already buffered.
    run.port->clear(QSerialPort::Input);
    run.port->skip(run.port->bytesAvailable());
    discard_bytes(run.received);
}

bool next_line(Run& run, std::string_view& line)
{
    const qint64 arrived = run.port->bytesAvailable();
    const std::size_t room = room_left(run.received);
    if (arrived > 0 && room > 0) {
        const std::size_t wanted = std::min(room, static_cast<std::size_t>(arrived));
        char* space = reserve_bytes(run.received, wanted);
        const qint64 got = run.port->read(space, static_cast<qint64>(wanted));
        commit_bytes(run.received, wanted, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    return take_line(run.received, line);
}

long long bytes_waiting(const Run& run)
{
    return static_cast<long long>(waiting_bytes(run.received)) + (run.port->isOpen() ? run.port->bytesAvailable() : 0);
}
