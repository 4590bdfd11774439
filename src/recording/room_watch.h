#pragma once

#include <optional>
#include <string>

// Whether the disk holding the logs fills: checked every few seconds while
// samples are written, said once when it holds less than about ten minutes
// of logging at the present rate, so there is time to make room.
struct RoomWatch {
    double last_check_ms = -1;   // when the free space was last looked at; -1 never
    long long bytes_at_check = 0;  // bytes written into the logs by then
    bool said = false;           // said, until there is room again
};

inline constexpr double room_check_every_ms = 5000;
inline constexpr double room_warning_minutes = 10;

// Whether the free space is to be looked at now.
bool room_check_due(const RoomWatch& watch, double now_ms, double every_ms = room_check_every_ms);

// Looked at now_ms: `free_bytes` free, `bytes_written` written into the logs
// so far. What to say, if anything.
std::optional<std::string> note_room(RoomWatch& watch, double now_ms, long long free_bytes, long long bytes_written);
