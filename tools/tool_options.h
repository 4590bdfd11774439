#pragma once

// What the simulated devices share in reading their options: a bad one is
// one line naming the tool, and exit status 2.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <getopt.h>

// An option's number: all of the text, finite, from `low` to `high`.
inline bool number_in(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return *text != '\0' && *end == '\0' && errno == 0 && std::isfinite(value) && value >= low && value <= high;
}

// False, having said why `value` will not do for --option.
inline bool bad_value(const char* tool, const char* option, const char* value, const char* why)
{
    std::fprintf(stderr, "%s: --%s %s: %s (%s --help lists the options)\n", tool, option, value, why, tool);
    return false;
}

// False, having said what getopt_long (with ":" first in its short options)
// turned away: `c` is ':' for an option without its value.
inline bool refuse_option(const char* tool, int c, char** argv)
{
    if (c == ':')
        std::fprintf(stderr, "%s: %s needs a value (%s --help lists the options)\n", tool, argv[optind - 1], tool);
    else
        std::fprintf(stderr, "%s: unknown option %s (%s --help lists the options)\n", tool, argv[optind - 1], tool);
    return false;
}

// True when every argument was an option; else says the first that was not.
inline bool only_options(const char* tool, int argc, char** argv)
{
    if (optind >= argc)
        return true;
    std::fprintf(stderr, "%s: unexpected argument %s (%s --help lists the options)\n", tool, argv[optind], tool);
    return false;
}
