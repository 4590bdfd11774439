#include "acquisition/serial_native.h"

#include <windows.h>

namespace {

HANDLE as_handle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

}

// A device that was unplugged (a USB adapter) fails every call on its
// handle from then on.
bool port_hung_up(std::intptr_t handle)
{
    DWORD errors = 0;
    COMSTAT status {};
    return !ClearCommError(as_handle(handle), &errors, &status);
}

int bytes_queued(std::intptr_t handle)
{
    DWORD errors = 0;
    COMSTAT status {};
    if (!ClearCommError(as_handle(handle), &errors, &status))
        return 0;
    return int(status.cbInQue);
}

// Windows names a port by itself (COM3): no link leads to it.
std::string device_path(const std::string& name)
{
    return name;
}

// A COM port is opened exclusively by Windows itself.
void make_exclusive(std::intptr_t)
{
}

std::vector<PortHolder> other_holders(const std::string&)
{
    return {};
}
