#pragma once

// What the console streams need of the system, one file per system.
#include "console/console_out.h"

#include <cstddef>

// Writes up to size bytes the way given: how many went, 0 if none could go
// without waiting, or minus the errno of a failure. A writer thread's way
// waits until some can go.
long write_some(int fd, OutWay way, const char* data, std::size_t size);

void close_descriptor(int fd);
