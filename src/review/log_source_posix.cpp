#include "review/log_source.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* open_log_to_read(const char* path, int& error)
{
    // Opened without waiting, as a FIFO's open waits for a writer; what is
    // there is then known before anything is read.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat about {};
    if (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
        error = fstat(fd, &about) != 0 ? errno : log_not_a_file;
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : fdopen(fd, "rb");
    if (!file) {
        error = errno;
        close(fd);
    }
    return file;
}
