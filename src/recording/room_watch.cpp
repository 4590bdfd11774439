#include "recording/room_watch.h"

#include <algorithm>
#include <cmath>

bool room_check_due(const RoomWatch& watch, double now_ms, double every_ms)
{
    return watch.last_check_ms < 0 || now_ms - watch.last_check_ms >= every_ms;
}

std::optional<std::string> note_room(RoomWatch& watch, double now_ms, long long free_bytes, long long bytes_written)
{
    const double seconds = (now_ms - watch.last_check_ms) / 1000.0;
    const long long bytes = bytes_written - watch.bytes_at_check;
    const bool first = watch.last_check_ms < 0;
    watch.last_check_ms = now_ms;
    watch.bytes_at_check = bytes_written;
    if (first || seconds <= 0 || bytes <= 0)
        return std::nullopt;
    const double minutes = double(free_bytes) / (double(bytes) / seconds) / 60.0;
    // Room made again (files moved away) ends the warning, so a disk that
    // fills again is said again.
    if (minutes >= 2 * room_warning_minutes)
        watch.said = false;
    if (watch.said || minutes >= room_warning_minutes)
        return std::nullopt;
    watch.said = true;
    const long long shown = std::max(1LL, std::llround(minutes));
    return "the disk holding the logs has room for about " + std::to_string(shown) + " more minute"
        + (shown == 1 ? "" : "s");
}
