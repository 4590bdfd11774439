#include "acquisition/parse_sample_line.h"

#include "acquisition/line_buffer.h"
#include "ascii.h"

#include <charconv>

namespace {

// Decimal syntax only: sign, digits with an optional point, optional exponent.
// from_chars alone would also take "inf", "nan" and a prefix of the token.
bool is_decimal(const char* p, const char* end)
{
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    int digits = 0;
    while (p != end && is_ascii_digit(*p)) { ++p; ++digits; }
    if (p != end && *p == '.') {
        ++p;
        while (p != end && is_ascii_digit(*p)) { ++p; ++digits; }
    }
    if (digits == 0)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !is_ascii_digit(*p))
            return false;
        while (p != end && is_ascii_digit(*p))
            ++p;
    }
    return p == end;
}

bool to_double(const char* begin, const char* end, double& value)
{
    if (!is_decimal(begin, end))
        return false;
    if (*begin == '+')
        ++begin;
    // Values past the double range (overflow or underflow) are refused, so
    // every value taken is finite and reads back as written.
    auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

DeviceLine parse(const char* bytes, std::size_t size)
{
    const char* token[3][2];
    int count = 0;
    const char* p = bytes;
    const char* end = bytes + size;
    while (p != end) {
        while (p != end && is_ascii_space(*p))
            ++p;
        if (p == end)
            break;
        const char* start = p;
        while (p != end && !is_ascii_space(*p))
            ++p;
        if (count == 3)
            return {zero_sample, LineKind::token_count};
        token[count][0] = start;
        token[count][1] = p;
        ++count;
    }
    if (count != 3)
        return {zero_sample, LineKind::token_count};

    double v[3];
    for (int i = 0; i < 3; ++i) {
        if (!to_double(token[i][0], token[i][1], v[i]))
            return {ramp_sample, LineKind::not_a_number};
    }
    return {Sample{v[0], v[1], v[2]}, LineKind::reading};
}

}

Sample parse_sample_line(const char* bytes, std::size_t size)
{
    return parse(bytes, size).sample;
}

DeviceLine read_device_line(std::string_view line)
{
    if (line.empty() || !is_line_end(line.back()))
        return {zero_sample, LineKind::cut};
    return parse(line.data(), line.size());
}
