#pragma once

#include <optional>
#include <string>

// Whether the disk holding the logs fills: checked every few seconds while
// samples are written, every second while it may be filling, and said once
// when it holds less than about ten minutes of logging at the rate of the
// last few seconds, so there is time to make room; said again only once room
// was made and it is running out anew.
struct RoomWatch {
    double last_check_ms = -1;     // when the free space was last looked at; -1 never
    long long bytes_at_check = 0;  // bytes written into the logs by then
    long long free_at_check = 0;   // and bytes free then
    double minutes_left = -1;      // what the last check made of it; -1 nothing yet
    bool room_made = false;        // the last check found room made: others move space
    bool said = false;             // said, until there is room again
};

inline constexpr double room_check_every_ms = 5000;
// While no rate is known yet, the room is under twice the warning's, or room
// was just made (what made it may fill it again).
inline constexpr double room_check_soon_ms = 1000;
inline constexpr double room_warning_minutes = 10;
// Free space that grows by this much was made by someone: the warning is
// said again once it runs out anew.
inline constexpr long long room_made_bytes = 1024 * 1024;

// Whether the free space is to be looked at now; every_ms between checks
// while the disk holds plenty of room.
bool room_check_due(const RoomWatch& watch, double now_ms, double every_ms = room_check_every_ms);

// Looked at now_ms: `free_bytes` free, `bytes_written` written into the logs
// so far. What to say, if anything.
std::optional<std::string> note_room(RoomWatch& watch, double now_ms, long long free_bytes, long long bytes_written);
