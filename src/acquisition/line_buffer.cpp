#include "acquisition/line_buffer.h"

#include <cstring>

std::size_t waiting_bytes(const LineBuffer& buffer)
{
    return buffer.bytes.size() - buffer.start;
}

std::size_t room_left(const LineBuffer& buffer)
{
    return line_buffer_capacity - waiting_bytes(buffer);
}

char* reserve_bytes(LineBuffer& buffer, std::size_t size)
{
    // Taken bytes are dropped in bulk, every 64 KiB taken at most, so a full
    // buffer is not moved for every line and memory stays near the capacity.
    constexpr std::size_t drop_at = 64 * 1024;
    if (buffer.start > 0 && (buffer.start >= drop_at || buffer.start >= buffer.bytes.size() / 2)) {
        buffer.bytes.erase(0, buffer.start);
        buffer.start = 0;
    }
    const std::size_t end = buffer.bytes.size();
    buffer.bytes.resize(end + size);
    return buffer.bytes.data() + end;
}

void commit_bytes(LineBuffer& buffer, std::size_t reserved, std::size_t written)
{
    buffer.bytes.resize(buffer.bytes.size() - reserved + written);
}

bool take_line(LineBuffer& buffer, std::string_view& line)
{
    const std::size_t waiting = waiting_bytes(buffer);
    const std::size_t scan = waiting < max_line_length ? waiting : max_line_length;
    const char* first = buffer.bytes.data() + buffer.start;
    const void* feed = std::memchr(first, '\n', scan);
    std::size_t size = 0;
    if (feed)
        size = static_cast<std::size_t>(static_cast<const char*>(feed) - first) + 1;
    else if (waiting >= max_line_length)
        size = max_line_length;
    else
        return false;
    line = std::string_view(first, size);
    buffer.start += size;
    return true;
}

void discard_bytes(LineBuffer& buffer)
{
    buffer.bytes.clear();
    buffer.start = 0;
}
