#pragma once

#include "sample.h"

#include <string>

// The console line for one sample: "X Y Z\n", each value in the form the
// logs use, so the echo and the logs can be compared one for one.
std::string echo_line(const Sample& sample);
