#pragma once

// The whole run's spectrogram made while the run is first read: the
// samples the read hands on are cut into segments (none across a gap or a
// pause) and each segment's density kept, on a thread of its own, so the
// read waits on no FFT unless it is a few batches ahead of them.

#include "analysis/kept_spectrogram.h"
#include "bounded_queue.h"
#include "review/run_reading.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Batches handed over and not yet taken, at most.
inline constexpr std::size_t batches_ahead = 8;

struct RunSpectrogram {
    int segment = 0;
    std::vector<SampleNumber> breaks;  // samples after a pause
    BoundedQueue<ShownBatch> batches;  // handed over, at most batches_ahead waiting
    std::thread worker;
    KeptSpectrogram kept;              // the worker's until end_run_spectrogram
    bool short_of_memory = false;      // the worker's: the batches are then passed over
    bool made = false;                 // from a whole read of the run
};

// Starts the worker for segments of `segment`, never across `breaks`.
void start_run_spectrogram(RunSpectrogram& spectrogram, int segment, std::vector<SampleNumber> breaks);

// What the read hands the samples shown to.
ShownSink run_spectrogram_sink(RunSpectrogram& spectrogram);

// No more samples: waits for the worker to take those it has; made says
// whether they were the whole run (it is not made if memory ran short).
void end_run_spectrogram(RunSpectrogram& spectrogram, bool made);

// The whole run read again from its logs in `folder` for its spectrogram
// alone (its summary was kept, so the first read did not make it);
// progress counts the samples read. False, with why in said, if the logs
// could not be read to their end.
bool read_run_spectrogram(RunSpectrogram& spectrogram, const std::string& folder, std::atomic<long long>& progress,
                          const std::atomic<bool>& stop, std::vector<std::string>& said);
