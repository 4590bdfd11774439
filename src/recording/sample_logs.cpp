#include "recording/sample_logs.h"

#include "console/console_out.h"
#include "recording/log_file.h"
#include "run_files/record_form.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Ends a half record that could not be cut back off. Its bytes may well read
// as a record (sample 2 = 0 for what was "2<TAB>0.5"), so it is marked as a
// third field before its line end: no reader takes it for a value.
std::string cut_off_line_end()
{
    return std::string(cut_off_mark) + log_line_end;
}

// One log's part of a pass.
struct LogPass {
    int fd = -1;
    long long size_before = 0;
    bool sized = false;
    std::size_t first = 0;    // where its records start in the waiting samples
    std::size_t written = 0;  // bytes of its batch that went in
    int error = 0;            // why the log did not take its whole batch
    int cut_error = 0;        // why a half record could not be cut back off
    bool close_failed = false;
    SampleNumber went_in = 0; // the newest whole record of its batch that went in, whether it counts or not
};

bool told_to_stop(const SampleLogs& logs)
{
    return logs.stop && logs.stop->load();
}

void close_logs(LogPass (&pass)[3])
{
    for (LogPass& log : pass) {
        if (log.fd >= 0)
            close_log(log.fd);
        log.fd = -1;
    }
}

double axis_value(const Sample& sample, int axis)
{
    return axis == 0 ? sample.x : axis == 1 ? sample.y : sample.z;
}

// The index of the first waiting sample numbered above `number`.
std::size_t first_after(const std::deque<HandedSample>& waiting, SampleNumber number)
{
    const auto at = std::upper_bound(waiting.begin(), waiting.end(), number,
                                     [](SampleNumber n, const HandedSample& s) { return n < s.number; });
    return std::size_t(at - waiting.begin());
}

// "number<TAB>value\n" for each sample from `first` up to `last`, and where
// each ends.
void make_batch(SampleLogs& logs, int axis, std::size_t first, std::size_t last)
{
    std::string& batch = logs.batch[axis];
    std::vector<std::size_t>& ends = logs.record_ends[axis];
    batch.clear();
    ends.clear();
    for (std::size_t i = first; i < last; ++i) {
        const HandedSample& handed = logs.waiting[i];
        append_record(batch, handed.number, axis_value(handed.sample, axis));
        batch += log_line_end;
        ends.push_back(batch.size());
    }
}

// Ends a half record with what is left of its mark; 0, or why not.
int write_mark(int fd, SampleLogs& logs, int axis)
{
    // A log made anew (the old one removed) holds no half record.
    long long size = 0;
    const std::string mark = cut_off_line_end();
    const int error = log_size(fd, size) == 0 && size == 0
        ? 0 : write_log(fd, mark.data(), mark.size(), logs.mark_written[axis]);
    if (error == 0) {
        logs.half_record[axis] = false;
        logs.mark_written[axis] = 0;
    }
    return error;
}

// Says once where a log that is a link leads: its records go there.
void say_if_link(SampleLogs& logs, int axis, ConsoleOut& messages)
{
    std::string target;
    if (logs.link_said[axis] || !log_link_target(log_file_names[axis], target))
        return;
    logs.link_said[axis] = true;
    add_line(messages, std::string(log_file_names[axis]) + " is a link: its records go to " + target);
}

// Opens the log and writes its batch, after the mark of a half record left
// by an earlier pass.
void write_batch(LogPass& pass, SampleLogs& logs, int axis)
{
    if ((pass.error = open_log_for_append(log_file_names[axis], pass.fd)) != 0)
        return;
    if (logs.half_record[axis] && (pass.error = write_mark(pass.fd, logs, axis)) != 0)
        return;
    const std::string& batch = logs.batch[axis];
    pass.sized = log_size(pass.fd, pass.size_before) == 0;
    pass.error = write_log(pass.fd, batch.data(), batch.size(), pass.written);
}

// Cuts a log back to `size` bytes where it holds more; 0, or why not. A log
// that is not there (or not a file) holds nothing to cut.
int cut_to(const char* name, long long size)
{
    int fd = -1;
    int error = open_log_to_cut(name, fd);
    if (error == ENOENT || error == EISDIR || error == not_a_regular_file)
        return 0;
    if (error != 0)
        return error;
    long long now = 0;
    error = log_size(fd, now);
    if (error == 0 && now > size)
        error = cut_log(fd, size);
    close_log(fd);
    return error;
}

// Cuts the log back to its first `keep` bytes of this pass. False, with the
// reason in cut_error, where that cannot be done (an append-only file).
bool cut_back(LogPass& pass, int axis, std::size_t keep)
{
    if (pass.written <= keep)
        return true;
    const int error = pass.sized ? cut_to(log_file_names[axis], pass.size_before + (long long)keep) : EIO;
    if (error == 0) {
        pass.written = keep;
        return true;
    }
    pass.cut_error = error;
    return false;
}

void note_start_of_fault(SampleLogs& logs, int axis, int error, ConsoleOut& messages)
{
    if (error == 0 || logs.fault_said[axis])
        return;
    logs.fault_said[axis] = true;
    // A folder made again under the deleted one's name is another one, which
    // the program, standing in the deleted one, never sees.
    if (error == ENOENT && working_folder_gone()) {
        if (!logs.said_folder_gone)
            add_line(messages, "cannot write the logs: their folder was deleted (one made again under its name is"
                          " another folder: start the program again to record there)");
        logs.said_folder_gone = true;
        return;
    }
    add_line(messages, std::string("cannot write ") + log_file_names[axis] + ": " + log_error_text(error)
                      + (logs.echo_whole ? " (samples are still echoed on the console)" : ""));
}

void give_up_oldest(SampleLogs& logs, ConsoleOut& messages, std::size_t count, const std::string& why)
{
    if (count == 0)
        return;
    const SampleNumber first = logs.waiting.front().number;
    const SampleNumber last = logs.waiting[count - 1].number;
    // A log that could not be cut back holds some of them.
    std::string held;
    for (int axis = 0; axis < 3; ++axis) {
        if (logs.written[axis] < first)
            continue;
        const SampleNumber to = std::min(last, logs.written[axis]);
        held += std::string(held.empty() ? "" : ", ") + log_file_names[axis] + " holds "
            + (to == first ? std::to_string(first) : std::to_string(first) + " to " + std::to_string(to));
    }
    add_line(messages, samples_between(first, last) + (held.empty() ? " not in the logs: " : " not in all three logs (" + held + "): ")
                      + why);
    logs.waiting.erase(logs.waiting.begin(), logs.waiting.begin() + std::ptrdiff_t(count));
    logs.given_up += SampleNumber(count);
}

// Each log's batch of the waiting samples up to `last` written; false if
// told to stop meanwhile.
bool write_batches(SampleLogs& logs, LogPass (&pass)[3], std::size_t last, ConsoleOut& messages)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (told_to_stop(logs)) {
            close_logs(pass);
            return false;
        }
        say_if_link(logs, axis, messages);
        pass[axis].first = std::min(first_after(logs.waiting, logs.written[axis]), last);
        make_batch(logs, axis, pass[axis].first, last);
        write_batch(pass[axis], logs, axis);
    }
    return true;
}

// Each log closed, and the newest record that counts in it: a share may say
// only at the close that records did not go in (a full disk, a quota), so a
// log's records count once it was closed well. False if told to stop.
bool close_batches(SampleLogs& logs, LogPass (&pass)[3], SampleNumber (&whole)[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        LogPass& log = pass[axis];
        if (told_to_stop(logs)) {
            close_logs(pass);
            return false;
        }
        bool close_failed = false;
        if (log.fd >= 0) {
            const int closed = close_log(log.fd);
            log.fd = -1;
            close_failed = log.error == 0 && closed != 0;
            if (close_failed)
                log.error = closed;
        }
        const std::vector<std::size_t>& ends = logs.record_ends[axis];
        const std::size_t records = std::size_t(std::upper_bound(ends.begin(), ends.end(), log.written) - ends.begin());
        log.close_failed = close_failed;
        log.went_in = records > 0 ? logs.waiting[log.first + records - 1].number : logs.written[axis];
        whole[axis] = close_failed ? logs.written[axis] : log.went_in;
    }
    return true;
}

// Each log cut back to the records all three hold (`common`), where it can
// be: keep[axis] its batch's bytes kept, cut[axis] whether it was cut back.
void keep_what_all_hold(SampleLogs& logs, LogPass (&pass)[3], const SampleNumber (&whole)[3], SampleNumber common,
                        std::size_t (&keep)[3], bool (&cut)[3], ConsoleOut& messages)
{
    const std::size_t common_end = first_after(logs.waiting, common);
    for (int axis = 0; axis < 3; ++axis) {
        LogPass& log = pass[axis];
        const std::size_t kept = common_end > log.first ? common_end - log.first : 0;
        keep[axis] = kept > 0 ? logs.record_ends[axis][kept - 1] : 0;
        cut[axis] = cut_back(log, axis, keep[axis]);
        if (cut[axis]) {
            logs.written[axis] = std::max(logs.written[axis], common);
        } else {
            // The log keeps what went in, a close that failed or not (else
            // the next pass writes it again); a record cut in two is marked.
            logs.written[axis] = log.went_in;
            if (log.close_failed && log.went_in > whole[axis])
                add_line(messages, std::string("cannot close ") + log_file_names[axis] + ": "
                                  + log_error_text(log.error) + " ("
                                  + samples_between(logs.waiting[log.first].number, log.went_in)
                                  + " in it all the same, as it cannot be cut back: "
                                  + (logs.waiting[log.first].number == log.went_in ? "it" : "they")
                                  + " may not be on the disk)");
            const std::vector<std::size_t>& ends = logs.record_ends[axis];
            if (log.written > 0 && !std::binary_search(ends.begin(), ends.end(), log.written))
                logs.half_record[axis] = true;
        }
        logs.bytes_written += (long long)log.written;
    }
}

// The pass's faults said once as they start, and once each log is written
// whole again.
void say_pass_faults(SampleLogs& logs, const LogPass (&pass)[3], std::size_t last, SampleNumber common,
                     ConsoleOut& messages)
{
    const SampleNumber newest = logs.waiting[last - 1].number;
    logs.fault = 0;
    for (int axis = 0; axis < 3 && logs.fault == 0; ++axis)
        logs.fault = pass[axis].error;
    const bool whole_pass = logs.fault == 0 && common == newest;
    for (int axis = 0; axis < 3; ++axis) {
        if (pass[axis].cut_error != 0 && logs.half_record[axis] && !logs.said_half_record[axis]) {
            logs.said_half_record[axis] = true;
            add_line(messages, std::string("cannot remove half a record from ") + log_file_names[axis] + ": "
                              + log_error_text(pass[axis].cut_error)
                              + " (it is marked \"(cut off)\" and ended before the next record)");
        }
        note_start_of_fault(logs, axis, pass[axis].error, messages);
        if (whole_pass && logs.fault_said[axis] && pass[axis].first < last) {
            logs.fault_said[axis] = false;
            add_line(messages, std::string("writing ") + log_file_names[axis] + " again from sample "
                              + std::to_string(logs.waiting[pass[axis].first].number));
        }
    }
}

}

std::string log_error_text(int error)
{
    return error == not_a_regular_file ? not_a_regular_file_text : std::strerror(error);
}


void empty_logs(SampleLogs& logs, ConsoleOut& messages)
{
    for (int axis = 0; axis < 3; ++axis) {
        say_if_link(logs, axis, messages);
        const int error = empty_log(log_file_names[axis]);
        logs.size_at[axis] = 0;  // nothing of this run's, whether it could be emptied or not
        note_start_of_fault(logs, axis, error, messages);
    }

}

bool write_pass(SampleLogs& logs, ConsoleOut& messages, std::size_t limit)
{
    if (logs.waiting.empty())
        return true;
    const std::size_t last = std::min(limit, logs.waiting.size());
    LogPass pass[3];
    SampleNumber whole[3];
    if (!write_batches(logs, pass, last, messages) || !close_batches(logs, pass, whole) || told_to_stop(logs))
        return false;
    // What all three logs hold; the rest is cut back off and waits.
    const SampleNumber common = std::min({whole[0], whole[1], whole[2]});
    std::size_t keep[3];
    bool cut[3];
    keep_what_all_hold(logs, pass, whole, common, keep, cut, messages);
    say_pass_faults(logs, pass, last, common, messages);
    const SampleNumber in_all = std::min({logs.written[0], logs.written[1], logs.written[2]});
    for (int axis = 0; axis < 3; ++axis) {
        if (cut[axis] && pass[axis].sized && logs.written[axis] == in_all)
            logs.size_at[axis] = pass[axis].size_before + (long long)keep[axis];
        else if (logs.written[axis] != in_all || in_all != logs.in_all)
            logs.size_at[axis] = -1;
    }
    logs.in_all = in_all;
    logs.waiting.erase(logs.waiting.begin(), logs.waiting.begin() + std::ptrdiff_t(first_after(logs.waiting, in_all)));
    return true;
}

void cut_back_logs(SampleNumber in_all, const long long (&size_at)[3], ConsoleOut& messages)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (size_at[axis] < 0) {
            add_line(messages, std::string("cannot tell whether ") + log_file_names[axis] + " holds samples after "
                              + std::to_string(in_all) + " (its size was not known)");
            continue;
        }
        if (const int error = cut_to(log_file_names[axis], size_at[axis]))
            add_line(messages, std::string("cannot cut ") + log_file_names[axis] + " back to sample "
                              + std::to_string(in_all) + ": " + log_error_text(error)
                              + " (it may hold later samples that the other logs lack)");
    }
}

void make_durable(SampleLogs& logs, ConsoleOut& messages)
{
    for (int axis = 0; axis < 3 && !told_to_stop(logs); ++axis) {
        int fd = -1;
        int error = open_log_for_append(log_file_names[axis], fd);
        if (error == 0) {
            error = sync_log(fd);
            close_log(fd);
        }
        // A file that cannot be synced at all (a FIFO, say) has no fault.
        if (error != EINVAL)
            note_start_of_fault(logs, axis, error, messages);
    }
}

void mark_half_records(SampleLogs& logs)
{
    for (int axis = 0; axis < 3; ++axis) {
        int fd = -1;
        if (!logs.half_record[axis] || open_log_for_append(log_file_names[axis], fd) != 0)
            continue;
        write_mark(fd, logs, axis);
        close_log(fd);
    }
}

void give_up_past_bound(SampleLogs& logs, ConsoleOut& messages, std::size_t keep)
{
    if (logs.fault != 0 && logs.waiting.size() > keep)
        give_up_oldest(logs, messages, logs.waiting.size() - keep, log_error_text(logs.fault));
}

void give_up_waiting(SampleLogs& logs, ConsoleOut& messages, const std::string& why)
{
    give_up_oldest(logs, messages, logs.waiting.size(), why);
}
