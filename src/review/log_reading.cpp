#include "review/log_reading.h"

#include "review/log_source.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// One line of a log, or why it is not one.
struct Record {
    SampleNumber number = 0;
    double value = 0;
    const char* fault = nullptr;
    const char* cut_off = nullptr;  // where the cut-off mark starts
};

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
    if (at == begin || (at < end && unsigned(*at - '0') < 10))
        return std::from_chars(begin, end, number);
    number = n;
    return {at, std::errc()};
}

const double tens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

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

std::from_chars_result read_value(const char* begin, const char* end, double& value)
{
    PlainValue plain;
    const char* at = read_plain(begin, end, plain);
    if (!plain.exact() || (at < end && *at != '\t' && *at != '\r'))
        return std::from_chars(begin, end, value);
    value = plain.value();
    return {at, std::errc()};
}

Record parse_record(const char* begin, const char* end)
{
    Record record;
    if (end > begin && end[-1] == '\r')
        --end;
    auto [after_number, number_error] = read_number(begin, end, record.number);
    if (number_error != std::errc() || after_number == begin || after_number == end || *after_number != '\t') {
        record.fault = not_a_record;
        return record;
    }
    // The writer ends a half record with this mark: what is before it may
    // be any part of a record, its number too.
    static const char cut_off[] = "\t(cut off)";
    constexpr std::size_t cut_size = sizeof cut_off - 1;
    if (std::size_t(end - after_number) >= cut_size && std::memcmp(end - cut_size, cut_off, cut_size) == 0) {
        record.fault = "a record cut off while it was written, marked \"(cut off)\"";
        record.cut_off = end - cut_size;
        return record;
    }
    // The next number must be there to be had, and a picture drawn at one
    // before the first.
    if (record.number < 0 || record.number == std::numeric_limits<SampleNumber>::max()) {
        record.fault = "a sample number out of range (0 to 9223372036854775806)";
        return record;
    }
    const char* value_begin = after_number + 1;
    auto [after_value, value_error] = read_value(value_begin, end, record.value);
    if (after_value == end && value_error == std::errc()) {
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

void say(LogScan& scan, long long line, const std::string& what)
{
    if (!scan.say)
        return;
    if (int(scan.problems.size()) < problems_said)
        scan.problems.push_back("line " + std::to_string(line) + ": " + what);
    else
        ++scan.more_problems;
}

inline void say_cut_off(LogScan& scan)
{
    if (!scan.cut_pending)
        return;
    say(scan, scan.cut_line, "a record cut off while it was written, marked \"(cut off)\"");
    scan.cut_pending = false;
}

void take_line(LogScan& scan, const char* begin, const char* end, long long offset, std::vector<LogRecord>& records)
{
    const long long line = ++scan.line;
    const Record record = parse_record(begin, end);
    if (record.cut_off) {
        say_cut_off(scan);
        scan.cut_pending = true;
        scan.cut_text.assign(begin, record.cut_off);
        scan.cut_line = line;
        return;
    }
    if (record.fault) {
        say_cut_off(scan);
        say(scan, line, record.fault);
        return;
    }
    // Written again whole: the half that went in is the start of the record.
    if (scan.cut_pending && std::size_t(end - begin) >= scan.cut_text.size()
        && std::memcmp(begin, scan.cut_text.data(), scan.cut_text.size()) == 0)
        scan.cut_pending = false;
    say_cut_off(scan);
    if (scan.any && record.number <= scan.previous) {
        say(scan, line, "sample " + std::to_string(record.number)
                            + (record.number == scan.previous ? std::string(" again")
                                                              : " after sample " + std::to_string(scan.previous) + ": out of order"));
        return;
    }
    scan.any = true;
    scan.previous = record.number;
    records.push_back({record.number, record.value, offset});
}

// The line nearly every log is made of, "N<TAB>V\n" with both in the forms
// read_number and read_value read themselves, in order after the record
// before: taken in one pass over its bytes. Anything else is left to
// take_line, which says what is wrong.
inline bool take_plain(LogScan& scan, const char*& line, const char* end, std::vector<LogRecord>& records)
{
    const char* at = line;
    SampleNumber number = 0;
    while (at < end && at - line < 18 && unsigned(*at - '0') < 10)
        number = number * 10 + (*at++ - '0');
    if (at == line || at == end || *at != '\t')
        return false;
    PlainValue plain;
    at = read_plain(at + 1, end, plain);
    if (at == end || *at != '\n' || !plain.exact() || (scan.any && number <= scan.previous))
        return false;
    // Filled in place: a record made aside and copied in waits on its
    // halves' stores.
    LogRecord& record = records.emplace_back();
    record.number = number;
    record.value = plain.value();
    record.offset = scan.offset;
    ++scan.line;
    scan.any = true;
    scan.previous = number;
    scan.offset += at + 1 - line;
    line = at + 1;
    return true;
}

void say_overlong(LogScan& scan)
{
    say_cut_off(scan);
    say(scan, scan.line + 1, "a line longer than " + std::to_string(longest_line) + " bytes: not a record");
    scan.overlong = true;
    scan.held.clear();
}

}

void scan_bytes(LogScan& scan, const char* data, std::size_t size, std::vector<LogRecord>& records)
{
    const char* at = data;
    const char* const end = data + size;
    // The line begun in the bytes before.
    if (scan.overlong || !scan.held.empty()) {
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', size));
        const char* line_end = newline ? newline : end;
        if (!scan.overlong && scan.held.size() + std::size_t(line_end - at) > longest_line)
            say_overlong(scan);
        if (!newline) {
            if (!scan.overlong)
                scan.held.append(at, end);
            scan.offset += (long long)size;
            return;
        }
        if (scan.overlong) {
            ++scan.line;
            scan.overlong = false;
        } else {
            scan.held.append(at, newline);
            take_line(scan, scan.held.data(), scan.held.data() + scan.held.size(), scan.held_offset, records);
            scan.held.clear();
        }
        scan.offset += newline + 1 - at;
        at = newline + 1;
    }
    while (at < end) {
        if (!scan.cut_pending && take_plain(scan, at, end, records))
            continue;
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
        if (!newline)
            break;
        if (std::size_t(newline - at) > longest_line) {
            say_overlong(scan);
            ++scan.line;
            scan.overlong = false;
        } else {
            take_line(scan, at, newline, scan.offset, records);
        }
        scan.offset += newline + 1 - at;
        at = newline + 1;
    }
    if (at == end)
        return;
    scan.held_offset = scan.offset;
    if (std::size_t(end - at) > longest_line)
        say_overlong(scan);
    else
        scan.held.assign(at, end);
    scan.offset += end - at;
}

bool scan_end(LogScan& scan)
{
    say_cut_off(scan);
    const bool unended = scan.overlong || !scan.held.empty();
    scan.held.clear();
    return unended;
}

bool read_values_at(std::FILE* file, long long offset, SampleNumber first, SampleNumber count,
                    std::vector<double>& values)
{
    values.clear();
    if (count <= 0)
        return true;
    if (!file || !seek_log(file, offset))
        return false;
    values.reserve(std::size_t(count));
    LogScan scan;
    scan.say = false;
    scan.offset = offset;
    std::vector<LogRecord> records;
    SampleNumber wanted = first;
    char buffer[8192];
    while (SampleNumber(values.size()) < count) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            return false;
        records.clear();
        scan_bytes(scan, buffer, got, records);
        for (const LogRecord& record : records) {
            if (record.number < wanted)
                continue;  // a record one of the other logs lacks
            if (record.number > wanted)
                return false;
            values.push_back(record.value);
            if (++wanted == first + count)
                return true;
        }
    }
    return true;
}
