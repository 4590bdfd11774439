// libFuzzer target for the line parser and the value format: no input makes
// the parser fail or yield a value that is not finite, and every finite
// double, formatted, parses back to exactly the same bits.
// Built and run by scripts/fuzz.
#include "acquisition/parse_sample_line.h"
#include "run_files/format_value.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void reads_back(double value)
{
    const std::string line = format_value(value) + " 0 0\n";
    const Sample back = parse_sample_line(line.data(), line.size());
    if (std::memcmp(&back.x, &value, sizeof value) != 0)
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Sample sample = parse_sample_line(reinterpret_cast<const char*>(data), size);
    for (double value : {sample.x, sample.y, sample.z}) {
        if (!std::isfinite(value))
            __builtin_trap();
        reads_back(value);
    }
    // The first eight bytes as a double reach every exponent and sign.
    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value))
            reads_back(value);
    }
    return 0;
}
