#pragma once

// The characters of a device line and of an answer at the console, as ASCII
// only, whatever the locale says.

// The white space that separates tokens in a device line and surrounds an
// answer at the console.
inline bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}
