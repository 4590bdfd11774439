#include "acquisition/line_buffer.h"

#include <cstring>

namespace {

const char* find_line_feed(const char* first, std::size_t size)
{
    return static_cast<const char*>(std::memchr(first, '\n', size));
}

// Drops bytes up to and including the next line feed; false if none has come yet.
bool skip_rest_of_line(LineBuffer& buffer)
{
    const char* first = buffer.bytes.data() + buffer.start;
    const char* feed = find_line_feed(first, buffered_bytes(buffer));
    if (!feed) {
        buffer.start = buffer.bytes.size();
        return false;
    }
    buffer.start += static_cast<std::size_t>(feed - first) + 1;
    buffer.skipping = false;
    return true;
}

}

std::size_t buffered_bytes(const LineBuffer& buffer)
{
    return buffer.bytes.size() - buffer.start;
}

std::size_t room_left(const LineBuffer& buffer)
{
    const std::size_t waiting = buffered_bytes(buffer);
    return waiting < line_buffer_capacity ? line_buffer_capacity - waiting : 0;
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
    if (buffer.skipping && !skip_rest_of_line(buffer))
        return false;
    const std::size_t waiting = buffered_bytes(buffer);
    const std::size_t scan = waiting < max_line_length ? waiting : max_line_length;
    const char* first = buffer.bytes.data() + buffer.start;
    const char* feed = find_line_feed(first, scan);
    std::size_t size = 0;
    if (feed) {
        size = static_cast<std::size_t>(feed - first) + 1;
    } else if (waiting >= max_line_length) {
        size = max_line_length;
        buffer.skipping = true;
    } else {
        return false;
    }
    line = std::string_view(first, size);
    buffer.start += size;
    return true;
}

bool has_whole_line(const LineBuffer& buffer)
{
    std::size_t waiting = buffered_bytes(buffer);
    const char* first = buffer.bytes.data() + buffer.start;
    if (buffer.skipping) {
        const char* feed = find_line_feed(first, waiting);
        if (!feed)
            return false;
        waiting -= static_cast<std::size_t>(feed - first) + 1;
        first = feed + 1;
    }
    return waiting >= max_line_length || find_line_feed(first, waiting) != nullptr;
}

void discard_bytes(LineBuffer& buffer)
{
    note_dropped(buffer, buffer.bytes.data() + buffer.start, buffered_bytes(buffer));
    buffer.bytes.clear();
    buffer.start = 0;
}

void note_dropped(LineBuffer& buffer, const char* bytes, std::size_t size)
{
    if (size > 0)
        buffer.skipping = bytes[size - 1] != '\n';
}
