#include "acquisition/backlog_watch.h"

namespace {

// Enough spacings for the rate to mean something: one slow tick alone (a
// window being moved) must not pass for the program's pace.
constexpr long min_busy_takes = 50;
// Older spacings count half once this many have been seen, so the rate
// follows what the program manages now.
constexpr long busy_window = 2000;

}

bool backlog_passes_one_second(BacklogWatch& watch, double now_ms, long line_bytes, long long untaken_bytes,
                               bool line_left)
{
    if (watch.last_take_ms >= 0 && watch.line_left) {
        watch.busy_ms += now_ms - watch.last_take_ms;
        watch.busy_bytes += double(line_bytes);
        if (++watch.busy_takes >= busy_window) {
            watch.busy_ms /= 2;
            watch.busy_bytes /= 2;
            watch.busy_takes /= 2;
        }
    }
    watch.last_take_ms = now_ms;
    watch.line_left = line_left;
    if (!line_left) {
        watch.said = false;
        return false;
    }
    if (watch.said || watch.busy_takes < min_busy_takes || watch.busy_bytes <= 0)
        return false;
    // waiting / (busy_bytes / busy_ms) > 1000 ms
    if (double(untaken_bytes) * watch.busy_ms <= 1000.0 * watch.busy_bytes)
        return false;
    watch.said = true;
    return true;
}

void pause_backlog_watch(BacklogWatch& watch)
{
    watch.last_take_ms = -1;
}

void forget_backlog(BacklogWatch& watch)
{
    watch.last_take_ms = -1;
    watch.line_left = false;
    watch.said = false;
}
