#include "recording/log_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

const char* const log_line_end = "\n";

namespace {

// Opened without waiting: a FIFO with no reader fails at once instead of
// holding the writer, and anything but a regular file is refused.
int open_regular(const char* name, int flags, int& fd)
{
    fd = ::open(name, flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == ENXIO ? not_a_regular_file : errno;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return not_a_regular_file;
    }
    return 0;
}

}

int open_log_for_append(const char* name, int& fd)
{
    return open_regular(name, O_APPEND | O_CREAT, fd);
}

int open_log_to_cut(const char* name, int& fd)
{
    return open_regular(name, O_APPEND, fd);
}

int empty_log(const char* name)
{
    // Made empty only once known to be a regular file: O_TRUNC is not
    // asked of a FIFO or a device.
    int fd = -1;
    if (const int error = open_regular(name, O_CREAT, fd))
        return error;
    const int error = ::ftruncate(fd, 0) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int write_log(int fd, const char* data, std::size_t size, std::size_t& written)
{
    // A short write says nothing of why; the rest, written again, either
    // goes in (a write cut short by a signal) or says why.
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n > 0)
            written += std::size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return n < 0 ? errno : EIO;
    }
    return 0;
}

int log_size(int fd, long long& size)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    size = st.st_size;
    return 0;
}

int cut_log(int fd, long long size)
{
    return ::ftruncate(fd, off_t(size)) == 0 ? 0 : errno;
}

int sync_log(int fd)
{
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

int close_log(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

bool log_link_target(const char* name, std::string& target)
{
    struct stat st {};
    if (::lstat(name, &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    if (char* resolved = ::realpath(name, nullptr)) {
        target = resolved;
        std::free(resolved);
        return true;
    }
    // A link to nothing yet: what it names.
    char text[4096];
    const ssize_t n = ::readlink(name, text, sizeof text - 1);
    target = n > 0 ? std::string(text, std::size_t(n)) : std::string("an unknown place");
    return true;
}

bool working_folder_gone()
{
    struct stat here {};
    return ::stat(".", &here) == 0 && here.st_nlink == 0;
}

bool free_bytes_here(long long& bytes)
{
    struct statvfs st {};
    if (::statvfs(".", &st) != 0)
        return false;
    bytes = (long long)st.f_bavail * (long long)st.f_frsize;
    return true;
}
