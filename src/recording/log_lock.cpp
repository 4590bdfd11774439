#include "recording/log_lock.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LogLock lock_logs()
{
    // Left open, so the lock lasts as long as the process; the system drops
    // it when the process ends, however it ends.
    const int fd = ::open(log_lock_file_name, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return {true, 0};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        return {false, n > 0 ? std::strtol(text, nullptr, 10) : 0};
    }
    const std::string pid = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return {true, 0};
}
