#pragma once

#include <string>

// A number in the shortest form that reads back as exactly the same double.
void append_exact(std::string& out, double value);
