#include "acquisition/serial_native.h"

#include <poll.h>
#include <sys/ioctl.h>

bool port_hung_up(std::intptr_t handle)
{
    pollfd p{int(handle), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

int bytes_queued(std::intptr_t handle)
{
    int queued = 0;
    if (::ioctl(int(handle), FIONREAD, &queued) != 0)
        return 0;
    return queued;
}
