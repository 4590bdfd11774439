/*
 * Turns one line of a log into a number and a value, or the reason it is neither, and writes the
 * same form back. parse_record takes the number first, then looks for the cut-off mark, then
 * checks the number's range and the value. Common forms take a short path and the rest go to
 * from_chars. The text in the result is a view into the caller's line, so it lasts only as long as
 * that line's bytes.
 */
#include "run_files/record_form.h"

#include "run_files/format_value.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

const char not_a_record[] = "not a record (a sample number, a tab and a value)";

// Reading numbers is most of reading a log: the common forms are read here,
// exactly, and the rest by from_chars.

// A whole number of at most 18 digits, which cannot overflow.
std::from_chars_result read_number(const char* begin, const char* end, SampleNumber& number)
{
    const char* at = begin;
    SampleNumber n = 0;
    while (at < end && at - begin < 18 && unsigned(*at - '0') < 10)
        n = n * 10 + (*at++ - '0');
    // No leading digit (a minus sign, say) or a 19th digit: from_chars starts again from begin and
    // reports overflow itself.
    if (at == begin || (at < end && unsigned(*at - '0') < 10))
        return std::from_chars(begin, end, number);
    number = n;
    return {at, std::errc()};
}

std::from_chars_result read_value(const char* begin, const char* end, double& value)
{
    record_detail::PlainValue plain;
    const char* at = record_detail::read_plain(begin, end, plain);
    // An exponent stops the plain reading at its 'e', so "1.5e3" is read again from its start by
    // from_chars and gives 1500.
    if (!plain.exact() || (at < end && *at != '\t' && *at != '\r'))
        return std::from_chars(begin, end, value);
    value = plain.value();
    return {at, std::errc()};
}

}

RecordLine parse_record(std::string_view line)
{
    RecordLine record;
    const char* begin = line.data();
    const char* end = begin + line.size();
    if (end > begin && end[-1] == '\r')
        --end;
    auto [after_number, number_error] = read_number(begin, end, record.number);
    if (number_error != std::errc() || after_number == begin || after_number == end || *after_number != '\t') {
        record.fault = not_a_record;
        return record;
    }
    const std::size_t rest = std::size_t(end - after_number);
    // Looked for before the range and the value, as the bytes before the mark may be half a
    // number. The mark's own tab may be the one after the number: "12\t(cut off)" gives cut_at 2,
    // and "12\t3.4\t(cut off)" gives 6.
    if (rest >= cut_off_mark.size() && std::memcmp(end - cut_off_mark.size(), cut_off_mark.data(), cut_off_mark.size()) == 0) {
        record.fault = "a record cut off while it was written, marked \"(cut off)\"";
        record.cut_off = true;
        record.cut_at = std::size_t(end - begin) - cut_off_mark.size();
        return record;
    }
    if (record.number < 0 || record.number > largest_record_number) {
        record.fault = "a sample number out of range (0 to 9223372036854775806)";
        return record;
    }
    auto [after_value, value_error] = read_value(after_number + 1, end, record.value);
    if (after_value == end && value_error == std::errc()) {
        record.text = std::string_view(after_number + 1, std::size_t(end - after_number - 1));
        // No reading of the device is nan or infinite; one would hide its
        // block's extremes.
        if (!std::isfinite(record.value))
            record.fault = "a value that is not a finite number";
        return record;
    }
    if (value_error == std::errc() && after_value < end && *after_value == '\t')
        record.fault = "a record with more than a number and a value";
    else
        record.fault = not_a_record;
    return record;
}

void append_record(std::string& out, SampleNumber number, double value)
{
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, std::size_t(end - digits));
    out += '\t';
    append_value(out, value);
}
