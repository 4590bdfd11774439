#pragma once

#include "acquisition/port_settings.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string>

// The highest rate taken: the fastest common USB serial adapters run at
// 12 Mbaud; anything above is a typing slip.
inline constexpr int max_baud_rate = 12000000;

// What an answer to the baud rate question is.
enum class BaudAnswer {
    rate,          // a positive whole number up to max_baud_rate
    not_a_number,  // not a whole number at all
    out_of_range,  // a whole number, but zero, negative or too big
};

struct ParsedBaud {
    BaudAnswer answer = BaudAnswer::not_a_number;
    int rate = 0;  // when answer is rate
};

// A whole number: decimal digits with an optional sign, white space around
// ignored; a rate only when a port can be set to it.
ParsedBaud parse_baud_rate(const std::string& text);

// The line that answers a number no port can be set to.
std::string baud_rate_out_of_range_line();

// What the command line already answered; a question it answered is not asked.
struct GivenSettings {
    std::optional<std::string> port;
    std::optional<int> rate;
};

// Asks for the port and the baud rate, asking again for the rate until it is
// one. Nothing at end of input, after one line on messages saying so. With
// answers that do not come from a terminal (piped in), a line end follows
// each answered prompt, as the typed answer's would: what follows on the
// console (the echo) starts on a line of its own.
std::optional<PortSettings> hold_dialogue(std::istream& in, std::ostream& out, std::ostream& messages,
                                          const GivenSettings& given = {}, bool piped_answers = false);
