#include "recording/log_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

const char* const log_line_end = "\n";

int open_log_for_append(const char* name, int& fd)
{
    fd = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return fd < 0 ? errno : 0;
}

int empty_log(const char* name)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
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
