#include "review/stretch_csv.h"

#include "log_texts.h"
#include "review/log_reading.h"
#include "review/log_source.h"
#include "review/run_reading.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// A log read a line at a time, its records' numbers and the text of their
// values; lines that are no record of a finite value, or out of order, are
// passed over, as review leaves them out.
constexpr std::size_t buffer_size = 1 << 16;

struct LogLines {
    LogFile file;
    std::unique_ptr<char[]> buffer{new char[buffer_size]};
    std::size_t begin = 0, end = 0;
    std::string held;            // a line begun at the buffer's end
    bool returned_held = false;
    bool any = false;
    SampleNumber number = 0;     // the record at hand
    std::string_view value;
    int error = 0;
};

bool next_raw_line(LogLines& log, std::string_view& line)
{
    if (log.returned_held) {
        log.held.clear();
        log.returned_held = false;
    }
    for (;;) {
        const char* from = log.buffer.get() + log.begin;
        const std::size_t size = log.end - log.begin;
        const void* newline = std::memchr(from, '\n', size);
        const std::size_t length = newline ? std::size_t(static_cast<const char*>(newline) - from) : size;
        if (newline && log.held.empty()) {
            line = std::string_view(from, length);
            log.begin += length + 1;
            return true;
        }
        // A line that runs past the buffer is held, but never past the
        // longest a log holds: a longer one is no record.
        log.held.append(from, std::min(length, longest_line + 1 - std::min(log.held.size(), longest_line + 1)));
        if (newline) {
            line = log.held;
            log.returned_held = true;
            log.begin += length + 1;
            return true;
        }
        log.begin = log.end = 0;
        const std::size_t got = std::fread(log.buffer.get(), 1, buffer_size, log.file.get());
        if (got == 0) {
            if (std::ferror(log.file.get()))
                log.error = errno ? errno : EIO;
            return false;  // a last line without its end is being written
        }
        log.end = got;
    }
}

// The next record in order; false at the log's end.
bool next_record(LogLines& log)
{
    std::string_view line;
    for (;;) {
        if (!next_raw_line(log, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t tab = line.find('\t');
        if (tab == line.npos || tab == 0 || line.size() > longest_line)
            continue;
        SampleNumber number = 0;
        auto [after, error] = std::from_chars(line.data(), line.data() + tab, number);
        if (error != std::errc() || after != line.data() + tab || number < 0 || (log.any && number <= log.number))
            continue;
        const std::string_view value = line.substr(tab + 1);
        double parsed = 0;
        auto [value_end, value_error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (value_error != std::errc() || value_end != value.data() + value.size() || !std::isfinite(parsed))
            continue;
        log.any = true;
        log.number = number;
        log.value = value;
        return true;
    }
}

// "12.345678": microseconds as seconds, to the microsecond.
void append_seconds(std::string& out, long long us)
{
    if (us < 0) {
        out += '-';
        us = -us;
    }
    out += std::to_string(us / 1'000'000);
    char fraction[8] = {'.'};
    long long rest = us % 1'000'000;
    for (int i = 6; i >= 1; --i, rest /= 10)
        fraction[i] = char('0' + rest % 10);
    out.append(fraction, 7);
}

}

bool samples_in_seconds(const SampleTimes& times, SampleNumber first, SampleNumber last, double from_s, double to_s,
                        SampleNumber& from, SampleNumber& to)
{
    from = first;
    if (from_s >= 0 && !first_taken_at(times, (long long)std::ceil(from_s * 1e6), first, last, from))
        return false;
    // Up to the sample before the first taken after to_s; the last if none is.
    to = last;
    SampleNumber after = 0;
    if (to_s >= 0 && first_taken_at(times, (long long)std::floor(to_s * 1e6) + 1, first, last, after))
        to = after - 1;
    return from <= to;
}

CsvWritten write_stretch_csv(const CsvRequest& request, const SampleTimes& times)
{
    CsvWritten written;
    LogLines logs[3];
    for (int axis = 0; axis < 3; ++axis) {
        const std::string path = in_folder(request.folder, log_file_names[axis]);
        int error = 0;
        logs[axis].file.reset(open_log_to_read(path.c_str(), error));
        if (!logs[axis].file) {
            written.said.push_back(cannot_read_text(path, error));
            return written;
        }
    }
    LogFile out(std::fopen(request.file.c_str(), "wb"));
    if (!out) {
        written.said.push_back("cannot write " + request.file + ": " + std::strerror(errno));
        return written;
    }
    std::string rows = "sample,time_s,x,y,z\n";
    bool more = next_record(logs[0]) && next_record(logs[1]) && next_record(logs[2]);
    while (more) {
        const SampleNumber number = std::max({logs[0].number, logs[1].number, logs[2].number});
        if (request.to >= 0 && number > request.to)
            break;
        bool same = true;
        for (LogLines& log : logs) {
            if (log.number < number) {
                same = false;
                more = more && next_record(log);
            }
        }
        if (!same)
            continue;
        if (number >= request.from) {
            rows += std::to_string(number);
            rows += ',';
            if (times.known)
                append_seconds(rows, time_of(times, number));
            for (const LogLines& log : logs) {
                rows += ',';
                rows += log.value;
            }
            rows += '\n';
        }
        if (rows.size() >= (1 << 20)) {
            if (std::fwrite(rows.data(), 1, rows.size(), out.get()) != rows.size())
                break;
            rows.clear();
        }
        for (LogLines& log : logs)
            more = more && next_record(log);
    }
    if (!std::ferror(out.get()))
        std::fwrite(rows.data(), 1, rows.size(), out.get());
    const bool failed = std::ferror(out.get()) != 0;
    const int write_error = errno;
    const bool closed = std::fclose(out.release()) == 0;
    for (int axis = 0; axis < 3; ++axis)
        if (logs[axis].error)
            written.said.push_back(cannot_read_text(in_folder(request.folder, log_file_names[axis]), logs[axis].error));
    if (failed || !closed)
        written.said.push_back("cannot write " + request.file + ": " + std::strerror(failed ? write_error : errno));
    written.ok = written.said.empty();
    return written;
}
