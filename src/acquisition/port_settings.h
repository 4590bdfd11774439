#pragma once

#include <string>

// What the console dialogue fixes for the whole run.
struct PortSettings {
    std::string COMPORT_no;  // port name exactly as typed
    int br = 0;              // baud rate
};
