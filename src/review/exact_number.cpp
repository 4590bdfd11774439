/*
 * Writes the shortest form, at most 24 characters for a double, through a stack buffer.
 */
#include "review/exact_number.h"

#include <charconv>

void append_exact(std::string& out, double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, error == std::errc() ? end : text);
}
