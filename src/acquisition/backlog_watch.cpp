#include "acquisition/backlog_watch.h"

bool backlog_passes_one_second(BacklogWatch& watch, long now_ms, long long waiting_bytes, long line_bytes)
{
    if (watch.window_start_ms < 0)
        watch.window_start_ms = now_ms;
    if (now_ms - watch.window_start_ms >= 1000) {
        watch.taken_per_second = watch.taken_in_window * 1000 / (now_ms - watch.window_start_ms);
        watch.taken_in_window = 0;
        watch.window_start_ms = now_ms;
    }
    ++watch.taken_in_window;
    // Judged only once a full second of taking has been counted.
    if (watch.reported || watch.taken_per_second == 0 || line_bytes <= 0)
        return false;
    if (waiting_bytes <= watch.taken_per_second * line_bytes)
        return false;
    watch.reported = true;
    return true;
}
