#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the serial port's own handle tells, as this system has it: one file
// per system. The handle is the port's descriptor (a file descriptor, or a
// Windows handle), as the port library hands it over.

// The device hung up or went away: a read that finds nothing is not a loss
// unless this says so.
bool port_hung_up(std::intptr_t handle);

// Bytes the system holds for the port that have not been read yet.
int bytes_queued(std::intptr_t handle);

// The device a port's name leads to, links followed, as its lock and other
// programs know it; the name itself where it leads nowhere (yet).
std::string device_path(const std::string& name);

// Makes the open port exclusive: a later open of it by another program fails
// (but for one with the right to override, such as root). Where the system
// opens ports exclusively anyway (Windows), nothing is left to do.
void make_exclusive(std::intptr_t handle);

// Another process that has the device open: its id and its name.
struct PortHolder {
    long pid = 0;
    std::string name;
};

// The processes other than this one that have `device` open. Where the
// system lets no two programs open a port at once (Windows), none.
std::vector<PortHolder> other_holders(const std::string& device);
