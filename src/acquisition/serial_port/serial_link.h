#pragma once

#include "acquisition/line_buffer.h"
#include "acquisition/port_settings.h"

#include <optional>
#include <string>
#include <string_view>

class QObject;
class QSerialPort;

// The serial line to the device: the port, and what the device sent that
// has not been taken yet.
struct SerialLink {
    PortSettings settings;
    QSerialPort* port = nullptr;  // made by create_serial_port, owned by its parent
    LineBuffer received;          // bytes from the device not yet taken
    // The device hung up and the loss has not been handled yet; the lines it
    // sent before are still there to take.
    bool lost = false;
    // Nothing has come since the port opened, so where the device is in its
    // line is not known yet: first bytes that follow the opening closely are
    // the rest of a line in progress, after a quiet gap they begin one.
    bool awaiting_first_bytes = false;
    double opened_ms = 0;
    double seen_quiet_ms = 0;  // when the port was last seen empty, while awaiting them

    long long bytes_read = 0;  // every byte read from the port, taken or dropped
};

// How long a device must have been quiet after the port opened for its
// first byte to begin a line: many character times, and more than a USB
// adapter holds bytes back.
double quiet_gap_ms(int baud_rate);

// The serial ports on this machine, one line each (what the system says of
// it, its stable name), or that there are none.
std::string serial_port_listing();

// Makes the port named in link.settings, as a child of `owner`; not opened.
void create_serial_port(SerialLink& link, QObject* owner);

bool port_open(const SerialLink& link);

// Opens the port and drops what is pending on it. Nothing when it opened;
// otherwise what to say: why it did not, then the ports there are, each line
// ended by a line feed.
std::optional<std::string> open_serial_link(SerialLink& link);

// Another program has the open port's device open too (said, not refused:
// the user may know why): a line for each, or nothing.
std::optional<std::string> shared_port_note(const SerialLink& link);

// Opens the port as open_serial_link does, saying nothing: whether it opened.
// For a device that may be back.
bool reopen_serial_link(SerialLink& link);

// Drops every byte received and not yet taken: ours, Qt's and the device
// queue's. The bytes are read rather than flushed unseen, so the rest of a
// line the drop cut in two is skipped too and the next line is taken whole.
// Returns how many bytes were dropped.
std::size_t drop_pending_input(SerialLink& link);

// While not measuring: drops what has arrived, so nothing piles up in the
// program, Qt or the system, and only what is in flight is left when Start
// is pressed. Remembers whether the last byte ended a line.
void drop_arrived_input(SerialLink& link);

// Moves what the port has received into link.received, as far as it has
// room, then takes the next line from it if there is one.
bool next_line(SerialLink& link, std::string_view& line);

// Reads what the system holds for the port into Qt's buffer, where next_line
// and drop_arrived_input find it: needed while the port's wakes are off.
void pull_arrived(SerialLink& link);

// Whether bytes coming to the port wake the event loop. Off while a device
// streams and the tick polls it, so a busy line wakes the program once per
// poll rather than once for every few bytes the system hands over.
void set_port_wakes(SerialLink& link, bool on);

// Bytes received and not yet taken as samples: ours and Qt's.
long long untaken_bytes(const SerialLink& link);

// What a device that went away leaves to do.
struct DeviceLoss {
    bool lost = false;           // it hung up, and that has not been handled
    bool lines_waiting = false;  // whole lines it sent before are still to take
};

// Whether the device went away. When it has, what Qt still holds for it is
// kept and the port is closed, so the same name can be opened again once the
// device is back.
DeviceLoss device_loss(SerialLink& link);

// The loss has been handled: what the device left (at most part of a line,
// unless measuring was off) is dropped.
void forget_lost_device(SerialLink& link);
