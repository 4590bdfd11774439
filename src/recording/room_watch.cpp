/*
 * Estimates from successive readings of free space and bytes written how many minutes of logging
 * remain, and returns a warning when few do. Each reading is compared with the one before, kept in
 * the RoomWatch, whose estimate also sets how soon the next is due.
 */
#include "recording/room_watch.h"

#include <algorithm>
#include <cmath>

bool room_check_due(const RoomWatch& watch, double now_ms, double every_ms)
{
    if (watch.last_check_ms < 0)
        return true;
    const bool may_fill = watch.minutes_left < 0 || watch.minutes_left < 2 * room_warning_minutes || watch.room_made;
    return now_ms - watch.last_check_ms >= (may_fill ? std::min(every_ms, room_check_soon_ms) : every_ms);
}

std::optional<std::string> note_room(RoomWatch& watch, double now_ms, long long free_bytes, long long bytes_written)
{
    const double seconds = (now_ms - watch.last_check_ms) / 1000.0;
    const long long bytes = bytes_written - watch.bytes_at_check;
    const bool first = watch.last_check_ms < 0;
    const bool room_made = !first && free_bytes >= watch.free_at_check + room_made_bytes;
    watch.last_check_ms = now_ms;
    watch.bytes_at_check = bytes_written;
    watch.free_at_check = free_bytes;
    watch.room_made = room_made;
    if (room_made)
        watch.said = false;
    // Without bytes written over a positive time there is no rate to divide by, so minutes_left
    // keeps its earlier estimate.
    if (first || seconds <= 0 || bytes <= 0)
        return std::nullopt;
    // 600,000,000 bytes free and 5,000,000 written in 5 seconds give 10 minutes, just too many to
    // warn.
    const double minutes = double(free_bytes) / (double(bytes) / seconds) / 60.0;
    watch.minutes_left = minutes;
    // Swings between 10 and 20 minutes do not repeat the warning.
    if (minutes >= 2 * room_warning_minutes)
        watch.said = false;
    if (watch.said || minutes >= room_warning_minutes)
        return std::nullopt;
    watch.said = true;
    const std::string room = "the disk holding the logs has room for about ";
    if (minutes < 1) {
        // Under half a second would round to 0, so 1 is the least shown.
        const long long shown = std::max(1LL, std::llround(minutes * 60));
        return room + std::to_string(shown) + " more second" + (shown == 1 ? "" : "s");
    }
    const long long shown = std::llround(minutes);
    return room + std::to_string(shown) + " more minute" + (shown == 1 ? "" : "s");
}
