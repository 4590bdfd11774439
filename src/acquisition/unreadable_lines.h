#pragma once

#include "acquisition/parse_sample_line.h"

#include <optional>
#include <string>
#include <string_view>

// Longest part of a device line shown in a message.
inline constexpr std::size_t max_shown_text = 80;

// Device lines that were not readings, as far as they were said: a board's
// "sensor not found" every second, or noise at a wrong baud rate, is said
// without flooding the console.
struct UnreadableLines {
    std::string last_text;         // the text last said
    double last_said_ms = -1e300;  // when it was said
    long long lines = 0;           // lines since the last message was made,
    long long unreadable = 0;      // and how many of them were not readings
};

// Lines a message's share of non-readings is counted over, at least, before
// it may say their likely cause.
inline constexpr long long lines_for_a_cause = 10;

// The line's text as a message shows it: printable ASCII only (any other
// byte shown as '?', tabs as blanks), without its line end and the white
// space around it, at most max_shown_text characters, then "...".
std::string shown_text(std::string_view line);

// What to say of device line `number` that was not a reading, or nothing if
// it is not to be said now: at most one line a second, and not again while
// the same text repeats with no reading between. When most lines since the
// last message were not readings, their likely cause is said too. Every
// line of the device is to be given, readings too.
std::optional<std::string> unreadable_line_message(UnreadableLines& said, const DeviceLine& parsed,
                                                   std::string_view line, SampleNumber number, double now_ms);
