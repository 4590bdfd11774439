#include "acquisition/serial_port/serial_link.h"

#include "acquisition/port_listing.h"
#include "acquisition/serial_native.h"
#include "steady_ms.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>

#include <algorithm>


namespace {

// The backlog is held in link.received; Qt only holds what arrives between
// two ticks. When both are full, Qt stops reading and the device waits.
constexpr qint64 read_buffer_size = 64 * 1024;

// A read notification that was already queued when Start drained the port
// finds nothing, and Qt reports that as a read or resource error; the device
// is only gone when its line is hung up.
bool hung_up(const QSerialPort& port)
{
    return port_hung_up(std::intptr_t(port.handle()));
}

void on_port_error(SerialLink& link, QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!link.port->isOpen() || link.lost || !hung_up(*link.port)) {
        link.port->clearError();
        // Qt stops reading after a resource error; setting the buffer size
        // starts it again.
        if (link.port->isOpen())
            link.port->setReadBufferSize(read_buffer_size);
        return;
    }
    // Reported by device_loss; the lines received before are still taken.
    link.lost = true;
    link.port->clearError();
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
        // What to answer: the device path where there is one (/dev/ttyUSB0),
        // the port's name where its path is the system's own (\\.\COM3 is COM3).
        const QString location = info.systemLocation().startsWith("\\\\.\\") ? info.portName() : info.systemLocation();
        ports.push_back({location.toStdString(), info.description().toStdString(),
                         info.manufacturer().toStdString(), stable_names.value(location).toStdString()});
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortDescription& a, const PortDescription& b) { return a.location < b.location; });
    return ports;
}

// Why the port did not open, in the user's terms: a port another program
// holds is not a question of permissions, whatever Qt calls it.
std::string open_failure_reason(const QSerialPort& port)
{
    const QFileInfo info(port.portName().startsWith('/') ? port.portName() : "/dev/" + port.portName());
    if (info.exists() && info.isDir())
        return "it is not a serial port but a folder";
    if (info.exists() && info.isFile())
        return "it is not a serial port but a file";
    const QString text = port.errorString();
    // A device that is no terminal (/dev/null, say) refuses the port settings.
    if (text.contains("Inappropriate ioctl", Qt::CaseInsensitive))
        return "it is not a serial port";
    // Linux says a lock or busy; Windows says access is denied, which its
    // serial ports say only when another program has them open.
    if (port.error() == QSerialPort::PermissionError
        && (text.contains("lock", Qt::CaseInsensitive) || text.contains("busy", Qt::CaseInsensitive)
            || text.contains("Access is denied", Qt::CaseInsensitive)))
        return "it is in use by another program";
    return text.toStdString();
}

// Moves up to `limit` of the bytes Qt holds into link.received.
void move_from_port(SerialLink& link, std::size_t limit)
{
    const qint64 held = link.port->bytesAvailable();
    if (held <= 0 || limit == 0)
        return;
    const std::size_t wanted = std::min(limit, static_cast<std::size_t>(held));
    char* space = reserve_bytes(link.received, wanted);
    const qint64 got = link.port->read(space, static_cast<qint64>(wanted));
    commit_bytes(link.received, wanted, got > 0 ? static_cast<std::size_t>(got) : 0);
    link.bytes_read += got > 0 ? got : 0;
}

// Qt has read the device's first bytes since the port opened. They begin a
// line only if the port was seen empty for a whole quiet gap after opening;
// when that was last seen is what counts, not when the event loop got round
// to the bytes.
void on_first_bytes(SerialLink& link)
{
    if (!link.awaiting_first_bytes)
        return;
    link.awaiting_first_bytes = false;
    if (link.seen_quiet_ms - link.opened_ms < quiet_gap_ms(link.settings.br))
        link.received.skipping = true;
}

// Reads and drops what Qt holds; how many bytes that was.
std::size_t drop_from_port(SerialLink& link)
{
    char dropped[4096];
    std::size_t total = 0;
    while (link.port->bytesAvailable() > 0) {
        const qint64 got = link.port->read(dropped, sizeof dropped);
        if (got <= 0)
            break;
        note_dropped(link.received, dropped, static_cast<std::size_t>(got));
        total += static_cast<std::size_t>(got);
        link.bytes_read += got;
    }
    return total;
}

int queued_by_device(const QSerialPort& port)
{
    return bytes_queued(std::intptr_t(port.handle()));
}

// Called on every tick until the first bytes come: the device is still quiet.
void note_quiet(SerialLink& link)
{
    if (link.awaiting_first_bytes && port_open(link) && link.port->bytesAvailable() == 0
        && queued_by_device(*link.port) == 0)
        link.seen_quiet_ms = steady_ms();
}

}

std::string serial_port_listing()
{
    return port_listing(serial_ports());
}

void create_serial_port(SerialLink& link, QObject* owner)
{
    link.port = new QSerialPort(owner);
    link.port->setPortName(QString::fromLocal8Bit(link.settings.COMPORT_no.c_str()));
    link.port->setBaudRate(link.settings.br);
    link.port->setReadBufferSize(read_buffer_size);
    QObject::connect(link.port, &QSerialPort::errorOccurred, owner,
                     [&link](QSerialPort::SerialPortError error) { on_port_error(link, error); });
    QObject::connect(link.port, &QSerialPort::readyRead, owner, [&link] { on_first_bytes(link); });
}

double quiet_gap_ms(int baud_rate)
{
    // 100 characters of 10 bits; at least 50 ms, three times the latency
    // timer with which common USB adapters hold back a few bytes.
    const double characters_ms = baud_rate > 0 ? 100 * 10 * 1000.0 / baud_rate : 0;
    return std::max(50.0, characters_ms);
}

bool port_open(const SerialLink& link)
{
    return link.port && link.port->isOpen();
}

namespace {

// Opens the port and drops what is pending on it; false, with Qt's error
// standing, if it will not open.
bool open_port(SerialLink& link)
{
    if (link.settings.COMPORT_no.empty())
        return false;
    // Named by the device itself, so every name of it (a link, the device)
    // meets the same lock; looked up at each open, as a link may lead to
    // another device once it is back.
    link.port->setPortName(QString::fromLocal8Bit(device_path(link.settings.COMPORT_no).c_str()));
    if (!link.port->open(QIODevice::ReadOnly))
        return false;
    make_exclusive(link.port->handle());
    // Qt does not flush on open. What the device sent before is dropped like
    // any backlog, which tells where its line stands; if nothing was
    // pending, the first bytes to come tell it.
    link.received = LineBuffer{};
    link.awaiting_first_bytes = false;
    if (drop_pending_input(link) == 0) {
        link.awaiting_first_bytes = true;
        link.opened_ms = steady_ms();
        link.seen_quiet_ms = link.opened_ms;
    }
    return true;
}

}

std::optional<std::string> open_serial_link(SerialLink& link)
{
    if (open_port(link))
        return std::nullopt;
    std::string failure = cannot_open_line(link.settings.COMPORT_no, open_failure_reason(*link.port));
    failure += '\n';
    failure += serial_port_listing();
    link.port->clearError();
    return failure;
}

std::optional<std::string> shared_port_note(const SerialLink& link)
{
    if (!port_open(link))
        return std::nullopt;
    std::string note;
    for (const PortHolder& holder : other_holders(device_path(link.settings.COMPORT_no))) {
        if (!note.empty())
            note += '\n';
        note += "serial port " + link.settings.COMPORT_no + " is also open in process " + std::to_string(holder.pid)
            + " (" + holder.name + "): each program gets only some of its lines";
    }
    if (note.empty())
        return std::nullopt;
    return note;
}

bool reopen_serial_link(SerialLink& link)
{
    if (open_port(link))
        return true;
    link.port->clearError();
    return false;
}

std::size_t drop_pending_input(SerialLink& link)
{
    std::size_t total = buffered_bytes(link.received);
    discard_bytes(link.received);
    if (!port_open(link))
        return total;
    // A device sending without pause could keep this going; any number of
    // rounds is right, as the last byte dropped is always known.
    for (int round = 0; round < 64; ++round) {
        total += drop_from_port(link);
        if (link.lost || queued_by_device(*link.port) == 0 || !link.port->waitForReadyRead(0))
            break;
    }
    link.port->clearError();
    return total;
}

void drop_arrived_input(SerialLink& link)
{
    note_quiet(link);
    discard_bytes(link.received);
    if (port_open(link))
        drop_from_port(link);
}

bool next_line(SerialLink& link, std::string_view& line)
{
    note_quiet(link);
    if (port_open(link))
        move_from_port(link, room_left(link.received));
    return take_line(link.received, line);
}

void pull_arrived(SerialLink& link)
{
    if (!port_open(link) || link.lost)
        return;
    // Qt reads a bounded chunk at a time and stops at its buffer's bound.
    for (int round = 0; round < 8; ++round) {
        if (link.port->bytesAvailable() >= read_buffer_size || queued_by_device(*link.port) == 0
            || !link.port->waitForReadyRead(0))
            break;
    }
}

namespace {

// Qt's own read notification, made when the port opened. Where Qt reads
// otherwise (Windows) there is none, and the port wakes the loop as it
// always did.
QSocketNotifier* read_notifier(const SerialLink& link)
{
    if (!port_open(link))
        return nullptr;
    for (QSocketNotifier* notifier : link.port->findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read)
            return notifier;
    }
    return nullptr;
}

}

void set_port_wakes(SerialLink& link, bool on)
{
    QSocketNotifier* notifier = read_notifier(link);
    if (notifier && notifier->isEnabled() != on)
        notifier->setEnabled(on);
}

long long untaken_bytes(const SerialLink& link)
{
    return static_cast<long long>(buffered_bytes(link.received)) + (port_open(link) ? link.port->bytesAvailable() : 0);
}

DeviceLoss device_loss(SerialLink& link)
{
    if (!link.lost)
        return {};
    if (link.port->isOpen()) {
        // All of it: at most Qt's read buffer past our bound, once.
        move_from_port(link, static_cast<std::size_t>(read_buffer_size));
        link.port->close();
        link.port->clearError();
    }
    return {true, has_whole_line(link.received)};
}

void forget_lost_device(SerialLink& link)
{
    device_loss(link);
    link.lost = false;
    discard_bytes(link.received);
}
