#pragma once

#include "console/console.h"
#include "sample.h"

#include <string>

// The console line for one sample: "X Y Z\n", each value in the form the
// logs use, so the echo and the logs can be compared one for one.
std::string echo_line(const Sample& sample);

// Appends echo_line(sample) to out without a temporary string.
void append_echo_line(std::string& out, const Sample& sample);

// Adds the sample's echo line to the console. Once standard output fails,
// nothing more is echoed.
void echo_sample(Console& console, const Sample& sample);
