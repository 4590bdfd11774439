#pragma once

// A log's record, "N<TAB>value", as the recorder writes it and every reader
// of the logs takes it: one form, read by one parser, so no two readers can
// disagree on what a line holds.

#include "sample.h"

#include <string>
#include <string_view>

// The recorder ends a record it could not finish with this mark before the
// line end: the bytes before it may be any part of a record.
inline constexpr std::string_view cut_off_mark = "\t(cut off)";

// The largest number a record may carry: the next one must be there to be
// had, and a picture drawn at one before the first.
inline constexpr SampleNumber largest_record_number = 9223372036854775806;

// What one line of a log holds: a record, or why it is not one.
struct RecordLine {
    SampleNumber number = 0;
    double value = 0;
    std::string_view text;          // the value as the line holds it, for a record
    const char* fault = nullptr;    // null for a record
    std::size_t cut_at = 0;         // where the cut-off mark starts, if fault is that
    bool cut_off = false;
};

// The line, without its line end (a carriage return before it is allowed).
RecordLine parse_record(std::string_view line);

namespace record_detail {

// Internal to each file that reads records: read without a look-up of its place.
constexpr double tens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// "-0.123456": a sign, at most 15 digits with a point among them. Their
// digits make a whole number below 2^53 and the divisor a power of ten
// below 10^22, both exact in a double, so one division rounds as reading
// the text does.
struct PlainValue {
    bool negative = false;
    long long digits = 0;
    int count = 0;
    int after_point = -1;  // digits after the point; -1 for no point

    bool exact() const { return count > 0 && count <= 15 && after_point != 0; }
    double value() const
    {
        const double value = double(digits) / tens[after_point < 0 ? 0 : after_point];
        return negative ? -value : value;
    }
};

// Reads a value's sign and digits up to the first other byte, or a 16th
// digit; returns where it stopped.
inline const char* read_plain(const char* at, const char* end, PlainValue& plain)
{
    plain.negative = at < end && *at == '-';
    if (plain.negative)
        ++at;
    for (; at < end && plain.count <= 15; ++at) {
        const unsigned digit = unsigned(*at - '0');
        if (digit < 10) {
            plain.digits = plain.digits * 10 + digit;
            ++plain.count;
            if (plain.after_point >= 0)
                ++plain.after_point;
        } else if (*at == '.' && plain.after_point < 0) {
            plain.after_point = 0;
        } else {
            break;
        }
    }
    return at;
}

}

// The form nearly every line takes, "N<TAB>V\n" with N at most 18 digits and
// V a sign and at most 15 digits with a point among them, read in one pass
// at the speed a first read needs: its number, its value's digits (the
// value is digits.value(), worked out once the record is wanted) and the
// byte after its line end. Any other form is left to parse_record, which
// says what is wrong with it.
struct PlainRecord {
    SampleNumber number = 0;
    record_detail::PlainValue digits;
    const char* next = nullptr;
};

// Inline: the first read's loop spends most of its time here.
inline bool read_plain_record(const char* line, const char* end, PlainRecord& record)
{
    const char* at = line;
    SampleNumber number = 0;
    while (at < end && at - line < 18 && unsigned(*at - '0') < 10)
        number = number * 10 + (*at++ - '0');
    if (at == line || at == end || *at != '\t')
        return false;
    at = record_detail::read_plain(at + 1, end, record.digits);
    if (at == end || *at != '\n' || !record.digits.exact())
        return false;
    record.number = number;
    record.next = at + 1;
    return true;
}


// Appends "N<TAB>value" without a line end.
void append_record(std::string& out, SampleNumber number, double value);
