#pragma once

#include "review/review_view.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The picture of a view from the logs' values, made off the window's
// thread: the window asks for the view it shows and draws it from the
// blocks at once, then again when this is done. The newest view asked for
// is the one read; the reading owns its share of the run, so a window that
// closes while a read waits on the disk need not wait for it.
struct DetailReading {
    std::shared_ptr<RecordedRun> run;
    std::mutex mutex;
    std::condition_variable wake;
    bool asked = false;
    ReviewView view;
    RunShown shown;
    int width = 0;
    std::vector<double> edges;  // where the columns begin, on a time axis
    long long asked_id = 0;
    bool ready = false;
    ViewLines lines;
    long long ready_id = 0;
    bool held = false;  // reads wait until let go (for looking at the frame drawn meanwhile)
    bool stop = false;
    bool busy = false;
};

// Starts the reading's thread, which shares `reading` and the run.
void start_detail_reading(const std::shared_ptr<DetailReading>& reading);

// Asks for the view's values; the id of the request.
long long ask_detail(DetailReading& reading, const ReviewView& view, const RunShown& shown, int width,
                     const std::vector<double>& edges = {});

// The lines of the newest request read, if they are there.
bool take_detail(DetailReading& reading, ViewLines& lines, long long& id);

// Ends the thread: at once if it is not reading, else when its read ends.
void stop_detail_reading(DetailReading& reading);
