/*
 * Queries and locks an open port through its descriptor, and finds other users of a device by
 * walking /proc. Nothing here reports an error: a failed call gives false, 0, the unchanged name
 * or a shorter list. Holders are matched by comparing link targets as text, so other_holders needs
 * the resolved path that device_path returns.
 */
#include "acquisition/serial_native.h"

#include <cstdlib>
#include <fstream>

#include <dirent.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

bool port_hung_up(std::intptr_t handle)
{
    pollfd p{int(handle), POLLIN, 0};
    // The zero timeout makes poll return at once; hang-up and error bits are set even though only
    // POLLIN is asked for.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

int bytes_queued(std::intptr_t handle)
{
    int queued = 0;
    if (::ioctl(int(handle), FIONREAD, &queued) != 0)
        return 0;
    return queued;
}

std::string device_path(const std::string& name)
{
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (!resolved)
        return name;
    std::string path = resolved;
    std::free(resolved);
    return path;
}

void make_exclusive(std::intptr_t handle)
{
    ::ioctl(int(handle), TIOCEXCL);
}

std::vector<PortHolder> other_holders(const std::string& device)
{
    // Linux: every process's open files are links under /proc/PID/fd; where
    // there is no /proc, none are found.
    std::vector<PortHolder> holders;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return holders;
    const long self = long(::getpid());
    while (const dirent* process = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        // Entries such as "self" or ".." are not all digits, so strtol stops before their end and
        // they are skipped.
        if (*end != '\0' || pid <= 0 || pid == self)
            continue;
        const std::string fds = "/proc/" + std::string(process->d_name) + "/fd";
        DIR* files = ::opendir(fds.c_str());
        // The process may have ended since, or belong to another user; it is passed over.
        if (!files)
            continue;
        bool holds = false;
        while (const dirent* file = ::readdir(files)) {
            char target[4096];
            const ssize_t n = ::readlink((fds + "/" + file->d_name).c_str(), target, sizeof target);
            // readlink adds no terminating null, so the comparison is bounded by n.
            if (n > 0 && device.compare(0, std::string::npos, target, std::size_t(n)) == 0) {
                holds = true;
                break;
            }
        }
        ::closedir(files);
        if (!holds)
            continue;
        PortHolder holder;
        holder.pid = pid;
        std::ifstream comm("/proc/" + std::string(process->d_name) + "/comm");
        std::getline(comm, holder.name);
        holders.push_back(holder);
    }
    ::closedir(processes);
    return holders;
}
