#pragma once

// The white space that separates tokens in a device line and surrounds an
// answer at the console: ASCII only, whatever the locale says.
inline bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
