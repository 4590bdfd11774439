#pragma once

#include "sample.h"

#include <cstddef>
#include <iostream>
#include <ostream>
#include <string>

// Echo lines held for a console that does not take them yet; past this,
// lines are dropped and counted instead. Seconds of lines at any real rate.
inline constexpr std::size_t echo_buffer_capacity = 1024 * 1024;

// The console the program was started from: the echo of every sample, and
// the messages that say what went wrong. The streams are not owned.
struct Console {
    // Standard output, written without ever blocking the tick; -1 to write
    // the echo to `echo` instead (a stream that takes all at once).
    int echo_fd = -1;
    std::ostream* echo = &std::cout;
    std::string unechoed;           // echo lines the console has not taken yet
    long long not_echoed = 0;       // lines dropped since the console fell behind
    bool echo_lost = false;         // standard output failed; said once
    std::ostream* messages = &std::cerr;
};

// A descriptor for standard output that never blocks a write, without
// changing how the shell or anyone else sharing the terminal or pipe sees
// it; standard output itself where it cannot block (a file) or where no such
// descriptor can be had.
int nonblocking_standard_output();

// Adds the sample's echo line. Once standard output fails, nothing more is
// echoed; measuring, the logs and the plots go on.
void echo_sample(Console& console, const Sample& sample);

// Writes what the console takes now, and no more; what is left waits for the
// next call. When the console has caught up after lines were dropped, says
// how many.
void flush_echo(Console& console);

// At the end of the run: writes what the console takes now, and says how
// many lines were dropped if it never caught up.
void end_echo(Console& console);
