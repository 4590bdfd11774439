#pragma once

#include <chrono>

// Milliseconds on the monotonic clock: what the tick's budget, paint pacing
// and the link's quiet gap are measured in.
inline double steady_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
