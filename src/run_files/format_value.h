#pragma once

#include <string>

// Shortest decimal text that reads back as exactly the same double:
// plain notation (at least one digit after the point) for 0 and for
// magnitudes in [1e-4, 1e16), scientific with a two-digit exponent otherwise.
// Examples: 0.0, -0.0, 1.0, 0.5, 0.30000000000000004, 1e-05, 1e+16.
std::string format_value(double value);

// Appends format_value(value) to out without a temporary string.
void append_value(std::string& out, double value);
