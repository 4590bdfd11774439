#pragma once

#include "review/run_reading.h"

#include <atomic>
#include <string>

// Opens the run in folder for review: from its kept summary when there is
// one for the logs as they are now, else read from the logs, the summary
// then kept for next time (unless use_cache is false: read as the first
// time, nothing kept). A kept summary that is damaged or cannot be written
// is said once in run.said, and the logs are read. True if the logs were
// read, their samples handed to sink as they were.
bool open_run(RecordedRun& run, const std::string& folder, bool use_cache, std::atomic<long long>& progress,
              const std::atomic<bool>& stop, const ShownSink& sink = {});
