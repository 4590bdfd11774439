#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest line taken as it is; bytes that keep coming without a line feed
// are cut into lines of this length, so nothing waits for ever.
inline constexpr std::size_t max_line_length = 4096;

// What the program holds of a device that sends faster than samples are
// taken: minutes of lines at any real rate, yet a fixed bound on memory.
inline constexpr std::size_t line_buffer_capacity = 4 * 1024 * 1024;

// Bytes received from the device and not yet taken, oldest first.
struct LineBuffer {
    std::string bytes;      // bytes[start..] are waiting
    std::size_t start = 0;
};

std::size_t waiting_bytes(const LineBuffer& buffer);

// How many more bytes fit.
std::size_t room_left(const LineBuffer& buffer);

// Space for `size` more bytes at the end, to be filled by the caller, who
// then calls commit_bytes with how many it wrote. size <= room_left().
char* reserve_bytes(LineBuffer& buffer, std::size_t size);
void commit_bytes(LineBuffer& buffer, std::size_t reserved, std::size_t written);

// The next complete line (line feed included), or max_line_length bytes
// when that many came without one. Valid until the buffer changes.
bool take_line(LineBuffer& buffer, std::string_view& line);

void discard_bytes(LineBuffer& buffer);
