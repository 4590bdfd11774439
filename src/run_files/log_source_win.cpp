/*
 * Opens, seeks, measures and identifies logs with the Windows C runtime's 64-bit calls, so that
 * offsets past 2 GiB hold.
 */
#include "run_files/log_source.h"

#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>

std::FILE* open_log_to_read(const char* path, int& error)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        error = errno;
        return nullptr;
    }
    // A device's name (NUL, COM1) opens as a file would.
    struct _stat64 about {};
    // Asked of the open stream, not of the path, so the answer is about the very file that would
    // be read.
    if (_fstat64(_fileno(file), &about) != 0 || (about.st_mode & _S_IFMT) != _S_IFREG) {
        error = log_not_a_file;
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool seek_log(std::FILE* file, long long offset)
{
    return _fseeki64(file, offset, SEEK_SET) == 0;
}

long long log_bytes(const char* path)
{
    struct _stat64 about {};
    return _stat64(path, &about) == 0 ? static_cast<long long>(about.st_size) : -1;
}

bool log_identity(const char* path, LogIdentity& identity)
{
    struct _stat64 about {};
    if (_stat64(path, &about) != 0)
        return false;
    identity.device = static_cast<unsigned long long>(about.st_dev);
    identity.inode = 0;
    identity.size = static_cast<long long>(about.st_size);
    // st_mtime counts whole seconds, so the nanoseconds here are multiples of 1'000'000'000.
    identity.modified_ns = static_cast<long long>(about.st_mtime) * 1'000'000'000;
    return true;
}
