#pragma once

#include <cstdint>

// Samples are counted and numbered in 64 bits on every platform: at the
// sensor's full rate a 32-bit count runs out within a week.
using SampleNumber = std::int64_t;
static_assert(sizeof(SampleNumber) == 8, "sample numbers need 64 bits");

// One reading of the accelerometer, in g.
struct Sample {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Given for an empty line or one without exactly three tokens.
inline constexpr Sample zero_sample{0.0, 0.0, 0.0};
// Given for three tokens of which one is not a number; a ramp, so it
// stands out in the plots instead of passing for a real reading.
inline constexpr Sample ramp_sample{0.0, 1.0, 2.0};

inline bool operator==(const Sample& a, const Sample& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
