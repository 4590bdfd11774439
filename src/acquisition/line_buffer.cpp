#include "acquisition/line_buffer.h"

#include <algorithm>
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
std::size_t line_end_size(const char* end, const char* last, bool& after_cr)
{
    if (*end == '\r') {
        if (end + 1 == last) {
            after_cr = true;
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

// Where the next line lies among the waiting bytes, and what taking it
// leaves; worked out without taking it, so whether a line waits and the
// taking of it follow the same rules.
struct NextLine {
    bool found = false;
    std::size_t skip = 0;   // bytes before it: the rest of a cut line, a LF after a CR
    std::size_t size = 0;   // its bytes, its line end included
    bool skipping = false;  // the buffer's flags once it is taken (or, with no line, skipped)
    bool after_cr = false;
};

NextLine next_line_in(const LineBuffer& buffer)
{
    const char* first = first_waiting(buffer);
    const std::size_t waiting = buffered_bytes(buffer);
    NextLine next;
    next.skipping = buffer.skipping;
    next.after_cr = buffer.after_cr;
    std::size_t& at = next.skip;
    // A LF right after a CR that ended the last line is part of that line end.
    auto swallow_feed_after_cr = [&] {
        if (next.after_cr && at < waiting) {
            if (first[at] == '\n')
                ++at;
            next.after_cr = false;
        }
    };
    swallow_feed_after_cr();
    if (next.skipping) {
        const char* end = find_line_end(first + at, waiting - at);
        if (!end) {
            at = waiting;
            return next;
        }
        at = std::size_t(end - first) + line_end_size(end, first + waiting, next.after_cr);
        next.skipping = false;
        swallow_feed_after_cr();
    }
    // A line of max_line_length bytes is whole when its line end follows.
    const std::size_t rest = waiting - at;
    const char* line = first + at;
    const char* end = find_line_end(line, std::min(rest, max_line_length + 1));
    if (end) {
        next.size = std::size_t(end - line) + line_end_size(end, first + waiting, next.after_cr);
    } else if (rest > max_line_length) {
        next.size = max_line_length;
        next.skipping = true;
    } else {
        return next;
    }
    next.found = true;
    return next;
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
    const NextLine next = next_line_in(buffer);
    buffer.start += next.skip;
    buffer.skipping = next.skipping;
    buffer.after_cr = next.after_cr;
    if (!next.found)
        return false;
    line = std::string_view(first_waiting(buffer), next.size);
    buffer.start += next.size;
    return true;
}

bool has_whole_line(const LineBuffer& buffer)
{
    return next_line_in(buffer).found;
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
