#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest line taken as it is. A longer one is taken as its first this many
// bytes and the rest of it is skipped as it arrives, so one device line is
// never more than one sample and nothing waits for ever.
inline constexpr std::size_t max_line_length = 4096;

// What the program holds of a device that sends faster than samples are
// taken: minutes of lines at any real rate, yet a fixed bound on memory.
inline constexpr std::size_t line_buffer_capacity = 4 * 1024 * 1024;

// Bytes received from the device and not yet taken, oldest first.
struct LineBuffer {
    std::string bytes;      // bytes[start..] are waiting
    std::size_t start = 0;
    // The bytes up to the next line end are the rest of a line that was cut
    // (by a drop, or after max_line_length bytes) and are skipped.
    bool skipping = false;
    // The last line ended in a CR that was the last byte then: a LF that
    // comes next is the rest of that line end, not an empty line.
    bool after_cr = false;
};

// A line ends in LF, CR, or CR LF: devices and terminal programs end their
// lines in each of these ways.
inline bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

// Bytes held and not yet taken.
std::size_t buffered_bytes(const LineBuffer& buffer);

// How many more bytes fit.
std::size_t room_left(const LineBuffer& buffer);

// Space for `size` more bytes at the end, to be filled by the caller, who
// then calls commit_bytes with how many it wrote. Normally size <= room_left();
// only what a lost device left behind may go past the capacity.
char* reserve_bytes(LineBuffer& buffer, std::size_t size);
void commit_bytes(LineBuffer& buffer, std::size_t reserved, std::size_t written);

// The next line: its bytes up to and including its line end (CR LF counts as
// one), or the first max_line_length bytes of a longer one (no line end at
// its end). Skips the rest of a cut line first. Valid until the buffer changes.
bool take_line(LineBuffer& buffer, std::string_view& line);

// True if a whole line waits (what take_line would return at once).
bool has_whole_line(const LineBuffer& buffer);

// Drops every waiting byte.
void discard_bytes(LineBuffer& buffer);

// Notes bytes dropped before they reached the buffer: if the last of them
// did not end a line, the rest of that line is skipped when it comes.
// Nothing dropped changes nothing.
void note_dropped(LineBuffer& buffer, const char* bytes, std::size_t size);
