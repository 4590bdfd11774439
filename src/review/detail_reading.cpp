/*
 * Reads views on a detached thread that sleeps until one is asked for. ask_detail overwrites the
 * single pending request, so views asked for during a read collapse into the newest. The finished
 * lines wait under the same mutex until take_detail moves them out.
 */
#include "review/detail_reading.h"

void start_detail_reading(const std::shared_ptr<DetailReading>& shared)
{
    std::thread([shared] {
        DetailReading& reading = *shared;
        OpenLogs logs;
        std::unique_lock<std::mutex> lock(reading.mutex);
        for (;;) {
            reading.wake.wait(lock, [&] { return reading.stop || (reading.asked && !reading.held); });
            if (reading.stop)
                return;
            reading.asked = false;
            // Copied under the lock, because ask_detail may change these fields while the read
            // below runs without it.
            const ReviewView view = reading.view;
            const RunShown shown = reading.shown;
            const int width = reading.width;
            const std::vector<double> edges = reading.edges;
            const long long id = reading.asked_id;
            reading.busy = true;
            lock.unlock();
            ViewLines lines = view_lines(*reading.run, shown, view, width, &logs, edges);
            lock.lock();
            reading.busy = false;
            reading.lines = std::move(lines);
            reading.ready = true;
            // The id of the request read, not the newest: if 6 is asked for while 5 is read, the
            // lines come out as 5 and 6 is read next.
            reading.ready_id = id;
        }
    }).detach();
}

long long ask_detail(DetailReading& reading, const ReviewView& view, const RunShown& shown, int width,
                     const std::vector<double>& edges)
{
    std::lock_guard<std::mutex> lock(reading.mutex);
    reading.asked = true;
    reading.view = view;
    reading.shown = shown;
    reading.width = width;
    reading.edges = edges;
    reading.wake.notify_all();
    return ++reading.asked_id;
}

bool take_detail(DetailReading& reading, ViewLines& lines, long long& id)
{
    std::lock_guard<std::mutex> lock(reading.mutex);
    if (!reading.ready)
        return false;
    reading.ready = false;
    lines = std::move(reading.lines);
    id = reading.ready_id;
    return true;
}

void stop_detail_reading(DetailReading& reading)
{
    std::lock_guard<std::mutex> lock(reading.mutex);
    reading.stop = true;
    reading.wake.notify_all();
}
