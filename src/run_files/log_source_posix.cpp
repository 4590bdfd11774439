#include "run_files/log_source.h"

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
    error = fstat(fd, &about) != 0 ? errno : !S_ISREG(about.st_mode) ? log_not_a_file : 0;
    // A regular file reads alike without waiting or with.
    std::FILE* file = error == 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (error == 0)
            error = errno;
        close(fd);
    }
    return file;
}

static_assert(sizeof(off_t) == 8, "logs past 2 GiB need a 64-bit off_t (_FILE_OFFSET_BITS=64)");

bool seek_log(std::FILE* file, long long offset)
{
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
}

long long log_bytes(const char* path)
{
    struct stat about {};
    return stat(path, &about) == 0 ? static_cast<long long>(about.st_size) : -1;
}

bool log_identity(const char* path, LogIdentity& identity)
{
    struct stat about {};
    if (stat(path, &about) != 0)
        return false;
    identity.device = static_cast<unsigned long long>(about.st_dev);
    identity.inode = static_cast<unsigned long long>(about.st_ino);
    identity.size = static_cast<long long>(about.st_size);
    identity.modified_ns = static_cast<long long>(about.st_mtim.tv_sec) * 1'000'000'000 + about.st_mtim.tv_nsec;
    return true;
}
