/*
 * Turns a log's bytes, handed over in pieces of any size, into records with strictly rising
 * numbers, and notes why other lines are refused. scan_bytes first finishes the line held from the
 * piece before, then tries take_plain on each line and falls back to take_line, and holds the
 * unfinished tail. All state between calls lives in LogScan, so one scan must get its bytes in
 * file order and scan_end last. read_values_at runs the same scan silently to fetch a stretch by
 * sample number.
 */
#include "run_files/log_reading.h"

#include "run_files/log_source.h"
#include "run_files/record_form.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

void note_problem(LogScan& scan, long long line, const std::string& what)
{
    if (!scan.say)
        return;
    // Past problems_said, problems are only counted, so a badly damaged log cannot grow the list
    // without end.
    if (int(scan.problems.size()) < problems_said)
        scan.problems.push_back("line " + std::to_string(line) + ": " + what);
    else
        ++scan.more_problems;
}

inline void say_cut_off(LogScan& scan)
{
    if (!scan.cut_pending)
        return;
    note_problem(scan, scan.cut_line, "a record cut off while it was written, marked \"(cut off)\"");
    scan.cut_pending = false;
}

void take_line(LogScan& scan, const char* begin, const char* end, long long offset, std::vector<LogRecord>& records)
{
    const long long line = ++scan.line;
    const RecordLine record = parse_record(std::string_view(begin, std::size_t(end - begin)));
    if (record.cut_off) {
        say_cut_off(scan);
        // Not said yet, because the next line decides: if it is a good record that begins with the
        // bytes kept in cut_text, it is the same record written again and the cut goes
        // unmentioned. Only one cut can wait, so an earlier one is said first.
        scan.cut_pending = true;
        scan.cut_text.assign(begin, record.cut_at);
        scan.cut_line = line;
        return;
    }
    if (record.fault) {
        say_cut_off(scan);
        note_problem(scan, line, record.fault);
        return;
    }
    // Written again whole: the half that went in is the start of the record.
    if (scan.cut_pending && std::size_t(end - begin) >= scan.cut_text.size()
        && std::memcmp(begin, scan.cut_text.data(), scan.cut_text.size()) == 0)
        scan.cut_pending = false;
    say_cut_off(scan);
    // Gaps pass, repeats and steps back do not: after sample 5, sample 9 is taken, while 5 or 3 is
    // noted and dropped, leaving previous at 5.
    if (scan.any && record.number <= scan.previous) {
        note_problem(scan, line, "sample " + std::to_string(record.number)
                            + (record.number == scan.previous ? std::string(" again")
                                                              : " after sample " + std::to_string(scan.previous) + ": out of order"));
        return;
    }
    scan.any = true;
    scan.previous = record.number;
    records.push_back({record.number, record.value, offset});
}

// The line nearly every log is made of, in order after the record before:
// taken in one pass over its bytes. Anything else is left to take_line,
// which says what is wrong.
inline bool take_plain(LogScan& scan, const char*& line, const char* end, std::vector<LogRecord>& records)
{
    PlainRecord plain;
    // Tested before scan changes, so after a false take_line meets the same line with the same
    // state.
    if (!read_plain_record(line, end, plain) || (scan.any && plain.number <= scan.previous))
        return false;
    // Filled in place: a record made aside and copied in waits on its
    // halves' stores.
    LogRecord& record = records.emplace_back();
    record.number = plain.number;
    record.value = plain.digits.value();
    record.offset = scan.offset;
    ++scan.line;
    scan.any = true;
    scan.previous = plain.number;
    scan.offset += plain.next - line;
    line = plain.next;
    return true;
}

void say_overlong(LogScan& scan)
{
    say_cut_off(scan);
    // The line is counted only once its newline is found, hence the + 1. Until then overlong makes
    // scan_bytes skip the bytes, even over several calls.
    note_problem(scan, scan.line + 1, "a line longer than " + std::to_string(longest_line) + " bytes: not a record");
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
        // Checked before appending, so held never grows past longest_line.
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
        // While a cut record waits, each line must go through take_line, which alone compares it
        // with cut_text.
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
    // The tail's bytes are added to offset below, so the line's start is kept apart for its
    // record: a line begun at byte 8190 of a first piece of 8192 keeps 8190 while offset moves on
    // to 8192.
    scan.held_offset = scan.offset;
    if (std::size_t(end - at) > longest_line)
        say_overlong(scan);
    else
        scan.held.assign(at, end);
    scan.offset += end - at;
}

// No later line can settle a waiting cut now, so it is said. A last line without its newline is
// reported by the result but never becomes a record, since its value may be incomplete.
bool scan_end(LogScan& scan)
{
    say_cut_off(scan);
    const bool unended = scan.overlong || !scan.held.empty();
    scan.held.clear();
    return unended;
}

// Fails at the first number missing from the stretch: for first 10 and count 3, records 9, 10, 11,
// 13 skip 9, take two values and return false at 13. Values found before a failure stay in values,
// so the caller must go by the result.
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
