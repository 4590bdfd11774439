#pragma once

#include "acquisition/backlog_watch.h"
#include "analysis/live_spectrum.h"
#include "acquisition/unreadable_lines.h"
#include "display/run_status.h"
#include "sample.h"
#include "run_files/time_events.h"

#include <vector>

// Whether samples are being taken, and what taking them has seen.
struct Measuring {
    bool cond = false;      // measuring; written by plot_start and plot_stop only
    Sample convertedArray;  // the sample of the current tick
    BacklogWatch backlog;   // whether the device outruns the taking
    UnreadableLines unreadable;  // device lines that were not readings, as said
    bool said_logs_behind = false;  // that the logs fall behind, until they catch up
    bool said_off_scale = false;    // that a sample is off the plots' scale, once a run
    bool told_echo_whole = true;    // what the logs' writer was last told of the echo
    // The device went away while measuring: its port is tried again now and
    // then, and measuring goes on once it opens; Stop ends the waiting.
    bool awaiting_device = false;
    double lost_ms = 0;       // when it went away
    double next_try_ms = 0;   // when its port is tried next
    RunStatus status;         // what the window says of the samples taken
    // What the run's time file was last told: measuring or not, whether it
    // stopped for a lost device, and when a sample's time is due next.
    bool timed = false;
    bool timed_lost = false;
    double next_time_mark_ms = 0;
    std::vector<TimeEvent> time_events;  // all it was told, for a held picture's times
    LiveSpectrum spectrum;    // the last seconds' spectrum, whichever view is shown
};
