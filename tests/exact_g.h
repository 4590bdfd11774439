#pragma once

// A count of the ADXL357 in g, correctly rounded to six decimals (a tie to
// the even digit), worked out in 64 bits by plain division: the digits the
// firmware must print, found another way than the firmware finds them.

#include <cstdio>
#include <string>

inline std::string exact_g(long long count, long long counts_per_g)
{
    const long long numerator = (count < 0 ? -count : count) * 1000000LL;
    long long micro = numerator / counts_per_g;
    const long long twice_rest = 2 * (numerator % counts_per_g);
    if (twice_rest > counts_per_g || (twice_rest == counts_per_g && micro % 2 == 1))
        ++micro;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%06lld", count < 0 && micro > 0 ? "-" : "", micro / 1000000,
                  micro % 1000000);
    return text;
}
