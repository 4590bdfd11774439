#include "recording/log_lock.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <windows.h>

namespace {

// Windows locks are mandatory: the lock is on a byte far past the process
// number, which the next run must still be able to read.
constexpr DWORD locked_byte = 0x7FFFFFFF;

// Why the lock file could not be opened, as the errno its message says.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SUPPORTED:
        return ENOLCK;
    default:
        return EIO;
    }
}

}

LogLock lock_logs()
{
    // Left open, so the lock lasts as long as the process; Windows drops it
    // when the process ends, however it ends. Never through a link: the
    // link itself is opened, and turned away.
    const HANDLE file = CreateFileA(log_lock_file_name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {LockOutcome::not_lockable, 0, errno_of(GetLastError())};
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        || GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return {LockOutcome::not_a_file, 0, 0};
    }
    OVERLAPPED at {};
    at.Offset = locked_byte;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(file);
            return {LockOutcome::not_lockable, 0, ENOLCK};
        }
        char text[32] = {};
        DWORD got = 0;
        OVERLAPPED start {};
        ReadFile(file, text, sizeof text - 1, &got, &start);
        CloseHandle(file);
        return {LockOutcome::held_elsewhere, got > 0 ? std::strtol(text, nullptr, 10) : 0, 0};
    }
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
    OVERLAPPED start {};
    DWORD put = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    WriteFile(file, pid.data(), DWORD(pid.size()), &put, &start);
    return {LockOutcome::held, 0, 0};
}
