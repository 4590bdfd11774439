/*
 * Gives a test the master end of a pseudo-terminal to play a serial device with. Opening sets the
 * terminal raw; writing and closing then work on that one descriptor.
 */
#include "pseudo_terminal.h"

#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal open_pseudo_terminal()
{
    PseudoTerminal device;
    device.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (device.master < 0 || grantpt(device.master) != 0 || unlockpt(device.master) != 0)
        throw std::runtime_error("cannot make a pseudo-terminal");
    // Not inherited by the program under test, so closing it here is the
    // device going away.
    fcntl(device.master, F_SETFD, FD_CLOEXEC);
    device.path = ptsname(device.master);
    // Raw mode belongs to the terminal, not to this descriptor, so it holds after the close below.
    int slave = open(device.path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    close(slave);
    return device;
}

void write_bytes(const PseudoTerminal& device, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(device.master, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            throw std::runtime_error("cannot write to the pseudo-terminal");
        // write may take less than asked: 10 bytes of 16 leave 6 for the next pass.
        done += static_cast<std::size_t>(n);
    }
}

void close_pseudo_terminal(PseudoTerminal& device)
{
    if (device.master >= 0)
        close(device.master);
    // A second close then finds -1 and does nothing.
    device.master = -1;
}
