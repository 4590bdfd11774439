#include "recording/sample_logs.h"

#include "recording/format_value.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the whole record with one call; a short write (disk full) is cut
// back off, so a reader never finds half a record in the file.
int append_record(const char* path, const std::string& record)
{
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    int error = 0;
    struct stat before {};
    bool sized = ::fstat(fd, &before) == 0;
    ssize_t written = ::write(fd, record.data(), record.size());
    if (written != static_cast<ssize_t>(record.size())) {
        error = written < 0 ? errno : ENOSPC;
        if (written > 0 && sized && ::ftruncate(fd, before.st_size) != 0) {
            // Nothing more can be done; the error below already says it.
        }
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

void note_result(SampleLogs& logs, int axis, int error, long number, std::ostream& messages)
{
    const char* name = log_file_names[axis];
    if (error != 0 && !logs.failing[axis]) {
        logs.failing[axis] = true;
        messages << "cannot write " << name << ": " << std::strerror(error)
                 << " (samples are still echoed on the console)" << std::endl;
    } else if (error == 0 && logs.failing[axis]) {
        logs.failing[axis] = false;
        messages << "writing " << name << " again from sample " << number << std::endl;
    }
}

}

void empty_logs(SampleLogs& logs, std::ostream& messages)
{
    for (int axis = 0; axis < 3; ++axis) {
        int fd = ::open(log_file_names[axis], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int error = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        note_result(logs, axis, error, 1, messages);
    }
}

void record_sample(SampleLogs& logs, const Sample& sample, long number, std::ostream& messages)
{
    const double values[3] = {sample.x, sample.y, sample.z};
    const std::string prefix = std::to_string(number) + '\t';
    std::string record;
    for (int axis = 0; axis < 3; ++axis) {
        record = prefix;
        append_value(record, values[axis]);
        record += '\n';
        note_result(logs, axis, append_record(log_file_names[axis], record), number, messages);
    }
}
