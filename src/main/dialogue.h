#pragma once

#include "acquisition/port_settings.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string>

// A whole number: decimal digits with an optional sign, white space around
// ignored. Nothing if the text is not one or does not fit a baud rate.
std::optional<int> parse_baud_rate(const std::string& text);

// Asks for the port and the baud rate, asking again for the rate until it is
// a number. Nothing at end of input, after one line on messages saying so.
std::optional<PortSettings> hold_dialogue(std::istream& in, std::ostream& out, std::ostream& messages);
