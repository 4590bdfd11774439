#include "review/stretch_reading.h"

#include "bounded_queue.h"
#include "run_files/three_logs.h"
#include "run_files/record_form.h"
#include "run_files/run_file_names.h"
#include "run_files/log_formats.h"
#include "run_files/log_source.h"
#include "review/run_reading.h"

#include <algorithm>
#include <thread>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A log read a line at a time, its records' numbers and the text of their
// values; lines that are no record of a finite value, or out of order, are
// passed over, as review leaves them out.
constexpr std::size_t buffer_size = 1 << 16;

struct LogLines {
    const LogFormat* format = &tab_records_format;
    LogFile file;
    std::unique_ptr<char[]> buffer{new char[buffer_size]};
    std::size_t begin = 0, end = 0;
    std::string held;            // a line begun at the buffer's end
    bool returned_held = false;
    bool any = false;
    SampleNumber number = 0;     // the record at hand
    std::string_view value;
    double parsed = 0;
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

// Reading from offset on, as from a log's start.
bool seek_lines(LogLines& log, long long offset)
{
    log.begin = log.end = 0;
    log.held.clear();
    log.returned_held = false;
    log.any = false;
    log.error = 0;
    if (seek_log(log.file.get(), offset))
        return true;
    log.error = errno ? errno : EIO;
    return false;
}

// The next record in order; false at the log's end.
bool next_record(LogLines& log)
{
    std::string_view line;
    for (;;) {
        if (!next_raw_line(log, line))
            return false;
        if (line.size() > longest_line)
            continue;
        const RecordLine record = log.format->read_line(line);
        if (record.fault || (log.any && record.number <= log.number))
            continue;
        log.any = true;
        log.number = record.number;
        log.value = record.text;
        log.parsed = record.value;
        return true;
    }
}

// Opens the three logs of the run in folder; false, with why said in read,
// if one cannot be.
bool open_logs(const std::string& folder, LogLines* (&logs)[3], StretchRead& read)
{
    for (int axis = 0; axis < 3; ++axis) {
        const std::string path = in_folder(folder, log_file_names[axis]);
        int error = 0;
        logs[axis]->format = &format_of_log(path.c_str());
        logs[axis]->file.reset(logs[axis]->format->open(path.c_str(), error));
        if (!logs[axis]->file) {
            read.said.push_back(cannot_read_text(path, error));
            return false;
        }
    }
    return true;
}

// What the reading met, said; ok if nothing.
void end_read(const std::string& folder, LogLines* (&logs)[3], StretchRead& read)
{
    for (int axis = 0; axis < 3; ++axis)
        if (logs[axis]->error)
            read.said.push_back(cannot_read_text(in_folder(folder, log_file_names[axis]), logs[axis]->error));
    read.ok = read.said.empty();
}


}

StretchRead read_stretch(const std::string& folder, SampleNumber from, SampleNumber to,
                         const std::function<bool(const StretchSample&)>& each)
{
    StretchRead read;
    LogLines lines[3];
    LogLines* logs[3] = {&lines[0], &lines[1], &lines[2]};
    if (!open_logs(folder, logs, read))
        return read;
    StretchSample sample;
    bool valid[3] = {next_record(lines[0]), next_record(lines[1]), next_record(lines[2])};
    match_records(
        to,
        [&](int axis, SampleNumber& number) {
            number = lines[axis].number;
            return valid[axis];
        },
        [&](int axis) { valid[axis] = next_record(lines[axis]); }, [](int, SampleNumber) {},
        [&](SampleNumber number) {
            if (number < from)
                return true;
            sample.number = number;
            for (int axis = 0; axis < 3; ++axis) {
                sample.values[axis] = lines[axis].parsed;
                sample.texts[axis] = lines[axis].value;
            }
            return each(sample);
        });
    end_read(folder, logs, read);
    return read;
}

namespace {

// A log's records from `from` to `to`, parsed ahead by a thread of its own
// into a few blocks; its one owner is the reader matching the three.
constexpr std::size_t block_records = 8192;
constexpr std::size_t blocks_ahead = 4;

struct RecordBlock {
    std::vector<SampleNumber> numbers;
    std::vector<double> values;
};

struct AxisFeed {
    LogLines log;
    bool changed = false;  // the record at its place is not there: written anew since
    BoundedQueue<RecordBlock> ready;  // parsed, blocks_ahead at most
    RecordBlock at;       // the block being matched
    std::size_t next = 0; // its next record
};

void parse_ahead(AxisFeed& feed, SampleNumber from, SampleNumber to, SampleNumber placed, long long offset,
                 bool grown)
{
    // A log read from a place must hold the record there. A log that grew
    // since and does not was written anew: none of it is the run's. One
    // just as it was is read from its start.
    const bool at_place = placed < 0
        || (seek_lines(feed.log, offset) && next_record(feed.log) && feed.log.number == placed
            && seek_lines(feed.log, offset));
    feed.changed = !at_place && grown && feed.log.error == 0;
    const bool readable = at_place || (!grown && seek_lines(feed.log, 0));
    RecordBlock block;
    auto hand_over = [&feed, &block] {
        const bool wanted = put(feed.ready, std::move(block));
        block = RecordBlock();
        return wanted;
    };
    while (readable && next_record(feed.log)) {
        if (to >= 0 && feed.log.number > to)
            break;
        if (feed.log.number < from)
            continue;
        block.numbers.push_back(feed.log.number);
        block.values.push_back(feed.log.parsed);
        if (block.numbers.size() == block_records && !hand_over())
            return;
    }
    if (!block.numbers.empty() && !hand_over())
        return;
    end_queue(feed.ready);
}

// The feed's next record; false at its end.
bool next_of(AxisFeed& feed, SampleNumber& number, double& value)
{
    if (feed.next == feed.at.numbers.size()) {
        if (!take(feed.ready, feed.at))
            return false;
        feed.next = 0;
    }
    number = feed.at.numbers[feed.next];
    value = feed.at.values[feed.next];
    ++feed.next;
    return true;
}

}

StretchRead read_stretch_values(const std::string& folder, SampleNumber from, SampleNumber to,
                                const std::function<bool(const StretchSample&)>& each, const LogPlace& place)
{
    StretchRead read;
    AxisFeed feeds[3];
    for (AxisFeed& feed : feeds)
        feed.ready.most = blocks_ahead;
    LogLines* logs[3] = {&feeds[0].log, &feeds[1].log, &feeds[2].log};
    if (!open_logs(folder, logs, read))
        return read;
    // Another file in a log's place, or the log cut or written again where
    // it was (a run recorded again over it), is not read at the places this
    // run's records had. A log that grew (a run still recorded) is, as long
    // as its records are where they were.
    bool grown[3] = {false, false, false};
    for (int axis = 0; axis < 3 && place.identified; ++axis) {
        LogIdentity now;
        const LogIdentity& then = place.identity[axis];
        if (!log_identity(in_folder(folder, log_file_names[axis]).c_str(), now))
            continue;
        const std::string path = in_folder(folder, log_file_names[axis]);
        if (now.device != then.device || now.inode != then.inode || now.size < then.size
            || (now.size == then.size && now.modified_ns != then.modified_ns)
            || (now.size > then.size && log_head_hash(path.c_str()) != place.head_hash[axis])) {
            read.said.push_back(logs_changed_text);
            return read;
        }
        grown[axis] = now.size > then.size;
    }
    std::thread parsers[3];
    for (int axis = 0; axis < 3; ++axis)
        parsers[axis] =
            std::thread(parse_ahead, std::ref(feeds[axis]), from, to, place.number, place.offset[axis], grown[axis]);
    StretchSample sample;
    SampleNumber numbers[3] = {0, 0, 0};
    bool valid[3];
    for (int axis = 0; axis < 3; ++axis)
        valid[axis] = next_of(feeds[axis], numbers[axis], sample.values[axis]);
    match_records(
        to,
        [&](int axis, SampleNumber& number) {
            number = numbers[axis];
            return valid[axis];
        },
        [&](int axis) { valid[axis] = next_of(feeds[axis], numbers[axis], sample.values[axis]); },
        [](int, SampleNumber) {},
        [&](SampleNumber number) {
            sample.number = number;
            return each(sample);
        });
    for (AxisFeed& feed : feeds)
        abandon_queue(feed.ready);
    for (std::thread& parser : parsers)
        parser.join();
    if (feeds[0].changed || feeds[1].changed || feeds[2].changed)
        read.said.push_back(logs_changed_text);
    end_read(folder, logs, read);
    return read;
}
