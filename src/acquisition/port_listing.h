#pragma once

#include <string>
#include <vector>

// A serial port as the system describes it.
struct PortDescription {
    std::string location;      // what to answer, e.g. /dev/ttyUSB0
    std::string description;   // e.g. FT232R USB UART; may be empty
    std::string manufacturer;  // e.g. FTDI; may be empty
    std::string by_id;         // its stable /dev/serial/by-id/ name, if any
};

// Ports listed at most; the rest are counted.
inline constexpr std::size_t max_listed_ports = 8;

// Why the port did not open, naming it in quotes so blanks typed around it
// show; an empty answer is said as such. One line, no line end.
std::string cannot_open_line(const std::string& port, const std::string& reason);

// The lines that follow it, each ended by a line feed: the serial ports on
// this machine, in the order given, or that there are none.
std::string port_listing(const std::vector<PortDescription>& ports);
