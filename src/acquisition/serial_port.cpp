#include "acquisition/serial_port.h"

#include "acquisition/port_listing.h"
#include "main/run.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QWidget>

#include <algorithm>

#include <poll.h>
#include <sys/ioctl.h>

namespace {

// The backlog is held in run.received; Qt only holds what arrives between
// two ticks. When both are full, Qt stops reading and the device waits.
constexpr qint64 read_buffer_size = 64 * 1024;

QString port_name(const Run& run)
{
    return QString::fromLocal8Bit(run.settings.COMPORT_no.c_str());
}

// A read notification that was already queued when Start drained the port
// finds nothing, and Qt reports that as a read or resource error; the device
// is only gone when its line is hung up.
bool hung_up(const QSerialPort& port)
{
    pollfd p{port.handle(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void on_port_error(Run& run, QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!run.port->isOpen() || run.port_lost || !hung_up(*run.port)) {
        run.port->clearError();
        // Qt stops reading after a resource error; setting the buffer size
        // starts it again.
        if (run.port->isOpen())
            run.port->setReadBufferSize(read_buffer_size);
        return;
    }
    // The tick takes what was received before the loss, then says so.
    run.port_lost = true;
    run.port->clearError();
}

// The serial ports that exist, with what the system says of each, so a
// wrong name is answered with the right one.
std::vector<PortDescription> serial_ports()
{
    QMap<QString, QString> stable_names;
    const QDir by_id("/dev/serial/by-id");
    for (const QFileInfo& link : by_id.entryInfoList(QDir::System | QDir::Files, QDir::Name))
        stable_names.insert(link.canonicalFilePath(), link.absoluteFilePath());
    std::vector<PortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString location = info.systemLocation();
        ports.push_back({location.toStdString(), info.description().toStdString(),
                         info.manufacturer().toStdString(), stable_names.value(location).toStdString()});
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortDescription& a, const PortDescription& b) { return a.location < b.location; });
    return ports;
}

// Moves up to `limit` of the bytes Qt holds into run.received.
void move_from_port(Run& run, std::size_t limit)
{
    const qint64 held = run.port->bytesAvailable();
    if (held <= 0 || limit == 0)
        return;
    const std::size_t wanted = std::min(limit, static_cast<std::size_t>(held));
    char* space = reserve_bytes(run.received, wanted);
    const qint64 got = run.port->read(space, static_cast<qint64>(wanted));
    commit_bytes(run.received, wanted, got > 0 ? static_cast<std::size_t>(got) : 0);
}

int queued_by_device(const QSerialPort& port)
{
    int queued = 0;
    if (::ioctl(port.handle(), FIONREAD, &queued) != 0)
        return 0;
    return queued;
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
                         [&run](QSerialPort::SerialPortError error) { on_port_error(run, error); });
    }
    if (run.settings.COMPORT_no.empty() || !run.port->open(QIODevice::ReadOnly)) {
        *run.messages << cannot_open_line(run.settings.COMPORT_no, run.port->errorString().toStdString()) << '\n'
                      << port_listing(serial_ports()) << std::flush;
        run.port->clearError();
        return false;
    }
    // Opening flushed the device's queue; what comes next begins a line.
    run.received.skipping = false;
    discard_pending_input(run);
    return true;
}

void discard_pending_input(Run& run)
{
    discard_bytes(run.received);
    if (!run.port || !run.port->isOpen())
        return;
    char dropped[4096];
    // A device sending without pause could keep this going; any number of
    // rounds is right, as the last byte dropped is always known.
    for (int round = 0; round < 64; ++round) {
        while (run.port->bytesAvailable() > 0) {
            const qint64 got = run.port->read(dropped, sizeof dropped);
            if (got <= 0)
                break;
            note_dropped(run.received, dropped, static_cast<std::size_t>(got));
        }
        if (run.port_lost || queued_by_device(*run.port) == 0 || !run.port->waitForReadyRead(0))
            break;
    }
    run.port->clearError();
}

bool next_line(Run& run, std::string_view& line)
{
    if (run.port->isOpen())
        move_from_port(run, room_left(run.received));
    return take_line(run.received, line);
}

long long bytes_waiting(const Run& run)
{
    const bool open = run.port && run.port->isOpen();
    return static_cast<long long>(waiting_bytes(run.received)) + (open ? run.port->bytesAvailable() : 0);
}

void close_lost_port(Run& run)
{
    if (!run.port->isOpen())
        return;
    // All of it: at most Qt's read buffer past our bound, once.
    move_from_port(run, static_cast<std::size_t>(read_buffer_size));
    run.port->close();
    run.port->clearError();
}

void report_lost_port(Run& run)
{
    close_lost_port(run);
    // Qt's error text carries whatever errno was left by then; the hang-up
    // is what is known.
    *run.messages << "lost serial port " << run.settings.COMPORT_no
                  << ": the device hung up or was unplugged (measuring stopped; press Start to reopen it)"
                  << std::endl;
    run.port_lost = false;
    run.cond = false;
    pause_backlog_watch(run.backlog);
    discard_bytes(run.received);
}
