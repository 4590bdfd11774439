#include "main/start_up/standard_streams.h"

#include <cstdint>

#include <fcntl.h>
#include <io.h>

namespace {

// A stream the program was started without has no handle behind it (-1, or
// -2 where the Universal CRT marks a standard stream with no console); the
// null device takes its number.
bool claim(int fd, int mode)
{
    const std::intptr_t handle = _get_osfhandle(fd);
    if (handle != -1 && handle != -2)
        return false;
    const int opened = _open("NUL", mode | _O_BINARY | _O_NOINHERIT);
    if (opened >= 0 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
    }
    return true;
}

}

ClosedStreams claim_standard_streams()
{
    ClosedStreams closed;
    claim(0, _O_RDONLY);
    closed.output = claim(1, _O_WRONLY);
    claim(2, _O_WRONLY);
    return closed;
}

bool input_is_terminal()
{
    return _isatty(0) != 0;
}

// Windows has no signal for a write that fails: the write says so itself.
void keep_going_when_writes_fail()
{
}
