#include "console/console_out.h"

#include "console/console_out_native.h"

#include <cerrno>

#include <io.h>
#include <windows.h>

// A Windows console cannot be written without waiting, nor can a pipe
// opened the usual way: a thread of its own always writes.
OutWay best_way(int, int&)
{
    return OutWay::writer_thread;
}

long write_some(int fd, OutWay, const char* data, std::size_t size)
{
    const unsigned chunk = size > 0x10000000 ? 0x10000000u : unsigned(size);
    const int n = _write(fd, data, chunk);
    return n >= 0 ? long(n) : -long(errno);
}

void close_descriptor(int fd)
{
    _close(fd);
}

bool same_stream(int a, int b)
{
    const HANDLE first = reinterpret_cast<HANDLE>(_get_osfhandle(a));
    const HANDLE second = reinterpret_cast<HANDLE>(_get_osfhandle(b));
    if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE)
        return false;
    // Both a console: the one the program was started from.
    if (GetFileType(first) == FILE_TYPE_CHAR && GetFileType(second) == FILE_TYPE_CHAR)
        return true;
    BY_HANDLE_FILE_INFORMATION one {};
    BY_HANDLE_FILE_INFORMATION other {};
    return GetFileInformationByHandle(first, &one) && GetFileInformationByHandle(second, &other)
        && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh
        && one.nFileIndexLow == other.nFileIndexLow;
}

// Windows has no copy of a process to leave them to: what a paused console
// never took is lost with the process. The writer thread is left to write
// what it holds while the process ends.
void leave_to_a_child(ConsoleOut&, bool)
{
}
