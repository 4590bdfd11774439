#include "recording/log_lock.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

LogLock lock_logs()
{
    // Left open, so the lock lasts as long as the process; the system drops
    // it when the process ends, however it ends. Never through a link, and
    // without waiting or taking a terminal should it be a device.
    const int fd = ::open(log_lock_file_name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == ELOOP || errno == EISDIR)
            return {LockOutcome::not_a_file, 0, errno};
        return {LockOutcome::not_lockable, 0, errno};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {LockOutcome::not_a_file, 0, 0};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK) {
            ::close(fd);
            return {LockOutcome::not_lockable, 0, error};
        }
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        return {LockOutcome::held_elsewhere, n > 0 ? std::strtol(text, nullptr, 10) : 0, 0};
    }
    const std::string pid = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return {LockOutcome::held, 0, 0};
}
