#include "acquisition/line_buffer.h"

#include <cstring>

namespace {

// The first CR or LF among size bytes, or null.
const char* find_line_end(const char* first, std::size_t size)
{
    const char* feed = static_cast<const char*>(std::memchr(first, '\n', size));
    const std::size_t before_feed = feed ? static_cast<std::size_t>(feed - first) : size;
    const char* ret = static_cast<const char*>(std::memchr(first, '\r', before_feed));
    return ret ? ret : feed;
}

// How many bytes of the line end at `end` belong to it: CR LF is one line
// end. A CR with nothing after it yet leaves the LF that may follow to
// after_cr.
std::size_t line_end_size(LineBuffer& buffer, const char* end, const char* last)
{
    if (*end == '\r') {
        if (end + 1 == last) {
            buffer.after_cr = true;
            return 1;
        }
        if (end[1] == '\n')
            return 2;
    }
    return 1;
}

const char* first_waiting(const LineBuffer& buffer)
{
    return buffer.bytes.data() + buffer.start;
}

// A LF right after a CR that ended the last line is part of that line end.
void swallow_feed_after_cr(LineBuffer& buffer)
{
    if (!buffer.after_cr || buffered_bytes(buffer) == 0)
        return;
    if (*first_waiting(buffer) == '\n')
        ++buffer.start;
    buffer.after_cr = false;
}

// Drops bytes up to and including the next line end; false if none has come yet.
bool skip_rest_of_line(LineBuffer& buffer)
{
    const char* first = first_waiting(buffer);
    const char* last = first + buffered_bytes(buffer);
    const char* end = find_line_end(first, buffered_bytes(buffer));
    if (!end) {
        buffer.start = buffer.bytes.size();
        return false;
    }
    buffer.start += static_cast<std::size_t>(end - first) + line_end_size(buffer, end, last);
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
    swallow_feed_after_cr(buffer);
    if (buffer.skipping && !skip_rest_of_line(buffer))
        return false;
    swallow_feed_after_cr(buffer);
    const std::size_t waiting = buffered_bytes(buffer);
    const std::size_t scan = waiting < max_line_length ? waiting : max_line_length;
    const char* first = first_waiting(buffer);
    const char* end = find_line_end(first, scan);
    std::size_t size = 0;
    if (end) {
        size = static_cast<std::size_t>(end - first) + line_end_size(buffer, end, first + waiting);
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
    const char* first = first_waiting(buffer);
    if (buffer.after_cr && waiting > 0 && *first == '\n') {
        ++first;
        --waiting;
    }
    if (buffer.skipping) {
        const char* end = find_line_end(first, waiting);
        if (!end)
            return false;
        std::size_t skipped = static_cast<std::size_t>(end - first) + 1;
        if (*end == '\r' && skipped < waiting && end[1] == '\n')
            ++skipped;
        waiting -= skipped;
        first += skipped;
    }
    return waiting >= max_line_length || find_line_end(first, waiting) != nullptr;
}

void discard_bytes(LineBuffer& buffer)
{
    note_dropped(buffer, first_waiting(buffer), buffered_bytes(buffer));
    buffer.bytes.clear();
    buffer.start = 0;
}

void note_dropped(LineBuffer& buffer, const char* bytes, std::size_t size)
{
    if (size == 0)
        return;
    const char last = bytes[size - 1];
    buffer.skipping = !is_line_end(last);
    buffer.after_cr = last == '\r';
}
