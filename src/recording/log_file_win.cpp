/*
 * The log calls run on the C runtime's descriptors and turn its failures into errno values. A
 * descriptor from either open call serves the write, size, cut and sync calls until close_log.
 * Questions about links and free space go to Windows directly and need no open log.
 */
#include "recording/log_file.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// Text files here end their lines in CR LF; the logs are opened in binary
// and write it on purpose, not by the C library's text mode.
const char* const log_line_end = "\r\n";

namespace {

// In text mode the LF of log_line_end would gain another CR, and the file would outgrow the count
// in written.
constexpr int open_flags = _O_WRONLY | _O_BINARY | _O_NOINHERIT;

}

int open_log_for_append(const char* name, int& fd)
{
    fd = _open(name, open_flags | _O_APPEND | _O_CREAT, _S_IREAD | _S_IWRITE);
    return fd < 0 ? errno : 0;
}

int open_log_to_cut(const char* name, int& fd)
{
    fd = _open(name, open_flags | _O_APPEND);
    return fd < 0 ? errno : 0;
}

int empty_log(const char* name)
{
    const int fd = _open(name, open_flags | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return errno;
    _close(fd);
    return 0;
}

int write_log(int fd, const char* data, std::size_t size, std::size_t& written)
{
    // written is not reset here: the write starts at data + written.
    while (written < size) {
        const std::size_t rest = size - written;
        // _write returns an int, so a chunk stays within its range: 600 MiB goes as 256, 256 and
        // 88.
        const unsigned chunk = rest > 0x10000000 ? 0x10000000u : unsigned(rest);
        const int n = _write(fd, data + written, chunk);
        if (n > 0)
            written += std::size_t(n);
        else
            return n < 0 ? errno : ENOSPC;
    }
    return 0;
}

int log_size(int fd, long long& size)
{
    size = _filelengthi64(fd);
    return size < 0 ? errno : 0;
}

int cut_log(int fd, long long size)
{
    // _chsize_s returns the error number itself, 0 on success.
    return _chsize_s(fd, size);
}

int sync_log(int fd)
{
    return _commit(fd) == 0 ? 0 : errno;
}

int close_log(int fd)
{
    return _close(fd) == 0 ? 0 : errno;
}

bool log_link_target(const char* name, std::string& target)
{
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Stays as the answer when the link's target cannot be opened or its path does not fit.
    target = "an unknown place";
    // No access rights are needed to ask for the path, and backup semantics let a folder be opened
    // too.
    const HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    char path[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleA(file, path, DWORD(sizeof path), FILE_NAME_NORMALIZED);
    // When the buffer is too small, n is the size needed, not a length written.
    if (n > 0 && n < sizeof path)
        target.assign(path, n);
    CloseHandle(file);
    return true;
}

// A folder a process stands in cannot be deleted on Windows.
bool working_folder_gone()
{
    return false;
}

bool free_bytes_here(long long& bytes)
{
    ULARGE_INTEGER free_to_caller {};
    if (!GetDiskFreeSpaceExW(nullptr, &free_to_caller, nullptr, nullptr))
        return false;
    bytes = (long long)free_to_caller.QuadPart;
    return true;
}
