/*
 * Builds the text for a port that did not open, from the arguments alone: the reason on one line,
 * then a bounded list of ports.
 */
#include "acquisition/port_listing.h"

std::string cannot_open_line(const std::string& port, const std::string& reason)
{
    return "cannot open serial port \"" + port + "\": " + (port.empty() ? "no port name was given" : reason);
}

std::string port_listing(const std::vector<PortDescription>& ports)
{
    if (ports.empty())
        return "no serial ports found on this machine: is the device plugged in?\n";
    std::string text = "serial ports on this machine:\n";
    for (std::size_t i = 0; i < ports.size() && i < max_listed_ports; ++i) {
        const PortDescription& port = ports[i];
        std::string about = port.description;
        // A manufacturer that only repeats the description is left out, so the brackets never say
        // the same thing twice.
        if (!port.manufacturer.empty() && port.manufacturer != port.description)
            about += (about.empty() ? "" : ", ") + port.manufacturer;
        if (!port.by_id.empty())
            about += (about.empty() ? "also " : "; also ") + port.by_id;
        text += "  " + port.location + (about.empty() ? "" : " (" + about + ")") + "\n";
    }
    // With 11 ports the loop lists 8 and this adds "and 3 more"; with exactly 8 it adds nothing.
    if (ports.size() > max_listed_ports)
        text += "  and " + std::to_string(ports.size() - max_listed_ports) + " more\n";
    return text;
}
