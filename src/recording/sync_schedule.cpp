#include "recording/sync_schedule.h"

#include <algorithm>

void note_written(SyncSchedule& schedule, double now_ms)
{
    if (schedule.unsynced_since_ms < 0)
        schedule.unsynced_since_ms = now_ms;
}

double next_sync_ms(const SyncSchedule& schedule)
{
    if (schedule.unsynced_since_ms < 0)
        return -1;
    // A second after the last sync, but never sooner than what was written
    // since asks: the first records after a quiet spell are synced at once.
    return std::max(schedule.last_sync_ms + sync_every_ms, schedule.unsynced_since_ms);
}

bool sync_due(const SyncSchedule& schedule, double now_ms)
{
    const double due = next_sync_ms(schedule);
    return due >= 0 && now_ms >= due;
}

void note_synced(SyncSchedule& schedule, double now_ms)
{
    schedule.last_sync_ms = now_ms;
    schedule.unsynced_since_ms = -1;
}
