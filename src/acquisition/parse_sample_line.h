#pragma once

#include "sample.h"

#include <cstddef>
#include <string_view>

// Turns the bytes of one line from the device into a sample. Never fails:
// a line that is not three numbers yields zero_sample or ramp_sample.
Sample parse_sample_line(const char* bytes, std::size_t size);

// The sample of a line as the line buffer hands it over. A line that was cut
// (longer than the buffer takes, so no line feed at its end) may hold any
// number of tokens, some of them cut in two: it is the zero sample, never a
// reading made up of its pieces.
Sample sample_of_line(std::string_view line);
