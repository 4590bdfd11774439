/*
 * Reads a stretch of the three logs on a detached thread and passes the values back through a
 * shared ReadBack. ask_read_back leaves a request there and starts a thread if none is running;
 * the thread reads until nothing more is asked, and take_read_back collects what is ready. A new
 * request replaces one still waiting, so some ids may never come back.
 */
#include "run_files/read_back.h"

#include "run_files/log_formats.h"
#include "run_files/log_reading.h"

#include <thread>

namespace {

bool read_records(const ReadBackAsk& ask, std::vector<double> (&values)[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        const LogFormat& format = format_of_log(ask.paths[axis].c_str());
        int error = 0;
        const LogFile file(format.open(ask.paths[axis].c_str(), error));
        if (!file || !format.read_at(file.get(), ask.offset[axis], ask.first, ask.count, values[axis]))
            return false;
    }
    return true;
}

}

long long ask_read_back(const std::shared_ptr<ReadBack>& shared, const ReadBackAsk& ask)
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->asked = true;
    shared->ask = ask;
    const long long id = ++shared->asked_id;
    // The running thread looks at asked under this mutex before it clears running, so it cannot
    // miss this request.
    if (shared->running)
        return id;
    shared->running = true;
    std::thread([shared] {
        ReadBack& reading = *shared;
        std::unique_lock<std::mutex> lock(reading.mutex);
        while (reading.asked) {
            reading.asked = false;
            const ReadBackAsk ask = reading.ask;
            const long long id = reading.asked_id;
            // Unlocked while the disk is read, so neither asking nor taking waits for it.
            lock.unlock();
            std::vector<double> values[3];
            if (!read_records(ask, values))
                for (std::vector<double>& axis : values)
                    axis.clear();
            lock.lock();
            for (int axis = 0; axis < 3; ++axis)
                reading.values[axis] = std::move(values[axis]);
            reading.ready = true;
            reading.ready_id = id;
        }
        reading.running = false;
    }).detach();
    return id;
}

bool take_read_back(ReadBack& reading, long long& id, std::vector<double> (&values)[3])
{
    std::lock_guard<std::mutex> lock(reading.mutex);
    if (!reading.ready)
        return false;
    reading.ready = false;
    id = reading.ready_id;
    for (int axis = 0; axis < 3; ++axis)
        values[axis] = std::move(reading.values[axis]);
    return true;
}
