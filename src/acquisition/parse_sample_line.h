#pragma once

#include "acquisition/sample.h"

#include <cstddef>

// Turns the bytes of one line from the device into a sample. Never fails:
// a line that is not three numbers yields zero_sample or ramp_sample.
Sample parse_sample_line(const char* bytes, std::size_t size);
