#include "review/log_reading.h"

#include "review/log_source.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr std::size_t chunk = 1 << 20;


// One line of a log: "N<TAB>value", or why it is not one.
struct Record {
    SampleNumber number = 0;
    double value = 0;
    const char* fault = nullptr;
};

Record parse_record(const char* begin, const char* end)
{
    Record record;
    if (end > begin && end[-1] == '\r')
        --end;
    auto [after_number, number_error] = std::from_chars(begin, end, record.number);
    if (number_error != std::errc() || after_number == begin || after_number == end || *after_number != '\t') {
        record.fault = "not a record (a sample number, a tab and a value)";
        return record;
    }
    // The next number must be there to be had, and a picture drawn at one
    // before the first.
    if (record.number < 0 || record.number == std::numeric_limits<SampleNumber>::max()) {
        record.fault = "a sample number out of range (0 to 9223372036854775806)";
        return record;
    }
    const char* value_begin = after_number + 1;
    auto [after_value, value_error] = std::from_chars(value_begin, end, record.value);
    if (after_value == end && value_error == std::errc()) {
        // No reading of the device is nan or infinite; one would hide its
        // block's extremes.
        if (!std::isfinite(record.value))
            record.fault = "a value that is not a finite number";
        return record;
    }
    static const char cut_off[] = "\t(cut off)";
    if (value_error == std::errc() && std::size_t(end - after_value) == sizeof cut_off - 1
        && std::memcmp(after_value, cut_off, sizeof cut_off - 1) == 0)
        record.fault = "a record cut off while it was written, marked \"(cut off)\"";
    else if (value_error == std::errc() && after_value < end && *after_value == '\t')
        record.fault = "a record with more than a number and a value";
    else
        record.fault = "not a record (a sample number, a tab and a value)";
    return record;
}

struct Reading {
    LogSummary& log;
    bool broken = false;          // past the records that follow one another
    SampleNumber previous = 0;    // the number of the last record read
    bool any = false;
    bool unsure = false;          // the last line was no record: the next number is not known
    long long line = 0;

    void say(const std::string& what)
    {
        if (int(log.problems.size()) < problems_said)
            log.problems.push_back("line " + std::to_string(line) + ": " + what);
        else
            ++log.more_problems;
    }

    void take(const char* begin, const char* end, long long offset)
    {
        ++line;
        const Record record = parse_record(begin, end);
        if (record.fault) {
            say(record.fault);
            broken = true;
            unsure = true;
            return;
        }
        if (!any) {
            log.first = record.number;
        } else if (unsure) {
            unsure = false;  // the faulty line held a record of its own, or none
        } else if (record.number != previous + 1) {
            if (record.number > previous + 1)
                say("sample " + std::to_string(record.number) + " where " + std::to_string(previous + 1)
                    + " was next (" + std::to_string(record.number - previous - 1) + " missing)");
            else
                say("sample " + std::to_string(record.number) + " again, where " + std::to_string(previous + 1)
                    + " was next");
            broken = true;
        }
        any = true;
        previous = record.number;
        if (broken)
            return;
        const SampleNumber i = log.count++;
        if (i % offset_every == 0)
            log.offsets.push_back(offset);
        for (int level = 0; level < block_levels; ++level) {
            std::vector<BlockSpan>& blocks = log.blocks[level];
            if (i % block_sizes[level] == 0) {
                blocks.push_back({record.value, record.value});
                continue;
            }
            BlockSpan& span = blocks.back();
            span.low = std::min(span.low, record.value);
            span.high = std::max(span.high, record.value);
        }
    }
};

}

LogSummary read_log(const std::string& path, std::atomic<long long>& progress, const std::atomic<bool>& stop)
{
    LogSummary log;
    log.path = path;
    LogFile file(open_log_to_read(path.c_str(), log.error));
    if (!file)
        return log;
    Reading reading{log};
    std::vector<char> buffer(2 * chunk);
    std::size_t held = 0;         // bytes of a line begun in the last chunk
    long long held_offset = 0;    // where they start in the file
    while (!stop.load(std::memory_order_relaxed)) {
        if (buffer.size() < held + chunk)
            buffer.resize(held + chunk);
        const std::size_t got = std::fread(buffer.data() + held, 1, chunk, file.get());
        if (got == 0) {
            if (std::ferror(file.get()))
                log.error = errno ? errno : EIO;
            break;
        }
        progress.fetch_add(static_cast<long long>(got), std::memory_order_relaxed);
        const char* begin = buffer.data();
        const char* end = begin + held + got;
        const char* line = begin;
        long long offset = held_offset;
        for (const char* newline; (newline = static_cast<const char*>(std::memchr(line, '\n', std::size_t(end - line))));) {
            reading.take(line, newline, offset);
            offset += newline + 1 - line;
            line = newline + 1;
        }
        held = std::size_t(end - line);
        std::memmove(buffer.data(), line, held);
        held_offset = offset;
    }
    // A last line without its end is one being written: not yet a record.
    log.unended = held > 0;
    return log;
}

LogFile open_log(const LogSummary& log)
{
    int error = 0;
    return LogFile(open_log_to_read(log.path.c_str(), error));
}

bool read_values(const LogSummary& log, std::FILE* file, SampleNumber first_wanted, SampleNumber count,
                 std::vector<double>& values)
{
    values.clear();
    if (count <= 0)
        return true;
    const SampleNumber index = first_wanted - log.first;
    if (!file || index < 0 || index + count > log.count)
        return false;
    const SampleNumber place = index / offset_every;
    if (std::fseek(file, long(log.offsets[std::size_t(place)]), SEEK_SET) != 0)
        return false;
    SampleNumber skip = index - place * offset_every;
    values.reserve(std::size_t(count));
    // Small reads: a straddling block's values are a few hundred bytes.
    char buffer[2048];
    std::string held;
    while (SampleNumber(values.size()) < count) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            return false;
        held.append(buffer, got);
        std::size_t line = 0;
        for (std::size_t newline; SampleNumber(values.size()) < count
                                  && (newline = held.find('\n', line)) != std::string::npos;
             line = newline + 1) {
            if (skip > 0) {
                --skip;
                continue;
            }
            const Record record = parse_record(held.data() + line, held.data() + newline);
            if (record.fault)
                return false;  // the log changed since it was read
            values.push_back(record.value);
        }
        held.erase(0, line);
    }
    return true;
}
