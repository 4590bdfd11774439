#include "recording/sample_logs.h"

#include "console_out.h"
#include "recording/format_value.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What appending one record came to.
struct Appended {
    int error = 0;         // why the record is not in the file, or 0
    int cut_error = 0;     // why a half record could not be cut back off, or 0
};

// Ends a half record that could not be cut back off. Its bytes may well read
// as a record (sample 2 = 0 for what was "2<TAB>0.5"), so it is marked as a
// third field before its line feed: no reader takes it for a value.
constexpr char cut_off_mark[] = "\t(cut off)\n";

// Writes the whole record with one call. A short write (disk full, a file
// size limit, a quota) is cut back off, so a reader never finds half a record
// in the file; where that cannot be done either (an append-only file), the
// half record is marked and ended before the next record, so no record ever
// runs into it.
Appended append_record(const char* path, const std::string& record, bool& half_record)
{
    Appended result;
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    if (half_record) {
        const ssize_t mark = static_cast<ssize_t>(sizeof cut_off_mark - 1);
        if (::write(fd, cut_off_mark, std::size_t(mark)) != mark) {
            result.error = errno != 0 ? errno : EIO;
            ::close(fd);
            return result;
        }
        half_record = false;
    }
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    ssize_t written = ::write(fd, record.data(), record.size());
    if (written >= 0 && written < static_cast<ssize_t>(record.size())) {
        // A short write says nothing of why; the rest of the record, written
        // again, either goes in (a write cut short by a signal) or says why.
        const std::size_t rest = record.size() - std::size_t(written);
        const ssize_t again = ::write(fd, record.data() + written, rest);
        if (again == static_cast<ssize_t>(rest))
            written = static_cast<ssize_t>(record.size());
        else
            result.error = again < 0 ? errno : EIO;
    } else if (written < 0) {
        result.error = errno;
    }
    if (result.error != 0) {
        if (written > 0 && (!sized || ::ftruncate(fd, before.st_size) != 0)) {
            result.cut_error = sized ? errno : EIO;
            half_record = true;
        }
    }
    if (::close(fd) != 0 && result.error == 0)
        result.error = errno;
    return result;
}

void note_result(SampleLogs& logs, int axis, int error, SampleNumber number, ConsoleOut& messages)
{
    const char* name = log_file_names[axis];
    if (error != 0 && !logs.failing[axis]) {
        logs.failing[axis] = true;
        add_line(messages, std::string("cannot write ") + name + ": " + std::strerror(error)
                               + " (samples are still echoed on the console)");
    } else if (error == 0 && logs.failing[axis]) {
        logs.failing[axis] = false;
        add_line(messages, std::string("writing ") + name + " again from sample " + std::to_string(number));
    }
}

}

void empty_logs(SampleLogs& logs, ConsoleOut& messages)
{
    for (int axis = 0; axis < 3; ++axis) {
        int fd = ::open(log_file_names[axis], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int error = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        note_result(logs, axis, error, 1, messages);
    }
}

void record_sample(SampleLogs& logs, const Sample& sample, SampleNumber number, ConsoleOut& messages)
{
    const double values[3] = {sample.x, sample.y, sample.z};
    const std::string prefix = std::to_string(number) + '\t';
    std::string record;
    for (int axis = 0; axis < 3; ++axis) {
        record = prefix;
        append_value(record, values[axis]);
        record += '\n';
        const Appended result = append_record(log_file_names[axis], record, logs.half_record[axis]);
        if (result.cut_error != 0 && !logs.said_half_record[axis]) {
            logs.said_half_record[axis] = true;
            add_line(messages, std::string("cannot remove half a record from ") + log_file_names[axis] + ": "
                                   + std::strerror(result.cut_error)
                                   + " (it is marked \"(cut off)\" and ended before the next record)");
        }
        note_result(logs, axis, result.error, number, messages);
    }
}
