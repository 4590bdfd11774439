#pragma once

// When the logs' records are made durable (forced to the disk): at most
// about once a second, and within about a second of being written, so a
// power cut loses at most about a second of samples without the disk being
// asked to write every few milliseconds.
struct SyncSchedule {
    double last_sync_ms = -1e300;   // when the logs were last made durable
    double unsynced_since_ms = -1;  // when records were first written after that; -1 none
};

inline constexpr double sync_every_ms = 1000;

// Records went into the logs at now_ms.
void note_written(SyncSchedule& schedule, double now_ms);

// Whether the logs are to be made durable now.
bool sync_due(const SyncSchedule& schedule, double now_ms);

// The logs were made durable at now_ms.
void note_synced(SyncSchedule& schedule, double now_ms);

// When the next sync is due, or -1 when nothing waits for one.
double next_sync_ms(const SyncSchedule& schedule);
