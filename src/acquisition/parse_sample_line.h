#pragma once

#include "sample.h"

#include <cstddef>
#include <string_view>

// Turns the bytes of one line from the device into a sample. Never fails:
// a line that is not three numbers yields zero_sample or ramp_sample.
Sample parse_sample_line(const char* bytes, std::size_t size);

// What a device line turned out to be.
enum class LineKind {
    reading,       // three numbers
    token_count,   // not three tokens (the zero sample)
    not_a_number,  // three tokens, one of them not a number (the ramp sample)
    cut,           // longer than a line may be (the zero sample)
};

struct DeviceLine {
    Sample sample;
    LineKind kind = LineKind::reading;
};

// The sample of a line as the line buffer hands it over, and what kind of
// line it was. A line that was cut (longer than the buffer takes, so no line
// end at its end) may hold any number of tokens, some of them cut in two: it
// is the zero sample, never a reading made up of its pieces.
DeviceLine read_device_line(std::string_view line);
