#include "display/axis_ticks.h"

#include <cmath>

std::string grouped_digits(long long number)
{
    const bool negative = number < 0;
    std::string digits = std::to_string(negative ? -(unsigned long long)number : (unsigned long long)number);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return negative ? "-" + digits : digits;
}

std::vector<AxisTick> number_ticks(double lower, double upper, double width_px, double char_px, double gap_px)
{
    std::vector<AxisTick> ticks;
    // Sample numbers reach 2^63: past that no tick is a whole number a
    // label can hold.
    const double largest = 9.2e18;
    if (!(upper > lower) || !(width_px > 0) || !(std::fabs(lower) < largest) || !(std::fabs(upper) < largest))
        return ticks;
    const double px_per_unit = width_px / (upper - lower);
    const double biggest = std::max(std::fabs(lower), std::fabs(upper));
    const int digits = biggest < 1 ? 1 : int(std::floor(std::log10(biggest))) + 1;
    const double widest = double(digits + (digits - 1) / 3 + 1) * char_px;  // digits, commas and a sign
    // Far from zero, neighbouring doubles lie further apart than 1: a step
    // below that would not move.
    const double spacing = std::nextafter(biggest, largest) - biggest;
    for (double power = 1; power < 1e19; power *= 10) {
        for (double multiple : {1.0, 2.0, 5.0}) {
            const double step = multiple * power;
            if (step * px_per_unit < widest + gap_px || step <= spacing)
                continue;
            for (double n = std::ceil(lower / step); n * step <= upper && ticks.size() < 1000; ++n)
                ticks.push_back({n * step, grouped_digits((long long)std::llround(n * step))});
            return ticks;
        }
    }
    return ticks;
}
