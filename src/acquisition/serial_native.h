#pragma once

#include <cstdint>

// What the serial port's own handle tells, as this system has it: one file
// per system. The handle is the port's descriptor (a file descriptor, or a
// Windows handle), as the port library hands it over.

// The device hung up or went away: a read that finds nothing is not a loss
// unless this says so.
bool port_hung_up(std::intptr_t handle);

// Bytes the system holds for the port that have not been read yet.
int bytes_queued(std::intptr_t handle);
