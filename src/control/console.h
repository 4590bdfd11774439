#pragma once

#include "sample.h"

#include <iostream>
#include <ostream>

// The console the program was started from: the echo of every sample, and
// the messages that say what went wrong. The streams are not owned.
struct Console {
    std::ostream* echo = &std::cout;
    std::ostream* messages = &std::cerr;
    bool echo_lost = false;  // standard output failed; said once
};

// Writes the sample's echo line; once standard output fails, says so once
// and echoes nothing more, as measuring, the logs and the plots go on.
void echo_sample(Console& console, const Sample& sample);
