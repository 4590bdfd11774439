/*
 * Cuts a run's samples into segments and keeps each segment's density, on a worker thread fed
 * through a bounded queue. The reader fills a batch, the sink moves it into the queue and takes a
 * spare back, and the worker cuts, transforms and returns the emptied batch as a spare. A run goes
 * through start, sink and end in that order. The worker owns kept and short_of_memory from its
 * start until end_run_spectrogram has joined it.
 */
#include "review/spectra/run_spectrogram.h"

#include "analysis/welch.h"
#include "analysis/segment_cutter.h"
#include "review/stretch_reading.h"

#include <new>

namespace {

void keep_batches(RunSpectrogram& spectrogram)
{
    const int n = spectrogram.segment;
    SegmentCutter cutter;
    WelchSum welch;
    std::vector<double> density[3];
    try {
        cutter = make_segment_cutter(n, spectrogram.breaks);
        // At a rate of 1 Hz: the rate is known only once the run is read,
        // and a density at any rate is that at 1 Hz over the rate.
        welch = make_welch_sum(n, 1.0);
        for (std::vector<double>& axis : density)
            axis.resize(std::size_t(n / 2 + 1));
    } catch (const std::bad_alloc&) {
        // Even with no buffers to work in, the loop below must run: the queue is bounded, and a
        // reader handing over batches relies on someone taking them.
        spectrogram.short_of_memory = true;
    }
    const double quarter = n / 4.0;
    ShownBatch batch;
    while (take(spectrogram.batches, batch)) {
        try {
            for (std::size_t i = 0; i < batch.numbers.size() && !spectrogram.short_of_memory; ++i) {
                const double values[3] = {batch.values[0][i], batch.values[1][i], batch.values[2][i]};
                if (!cut_sample(cutter, batch.numbers[i], values))
                    continue;
                bool in_range = true;
                for (int axis = 0; axis < 3; ++axis) {
                    segment_density(welch, cutter.held[axis].data(), density[axis]);
                    in_range = in_range && density_in_range(density[axis]);
                }
                // Values too large to square leave their segment's place blank.
                const double x0 = double(cutter.held_first - 1) + quarter;
                // A segment is drawn over the middle half of its samples, so half-overlapping
                // segments meet edge to edge. With n = 4096, the one from sample 1 covers
                // positions 1024 to 3072, and the next, from sample 2049, covers 3072 to 5120.
                if (in_range)
                    keep_segment(spectrogram.kept, x0, x0 + 2 * quarter, density);
                segment_taken(cutter);
            }
        } catch (const std::bad_alloc&) {
            // The read goes on: its batches are still taken, and passed over.
            spectrogram.short_of_memory = true;
            // A spectrogram with segments missing is of no use, so what was kept is dropped and
            // its memory released.
            spectrogram.kept = KeptSpectrogram();
        }
        give_back(spectrogram.batches, std::move(batch));
    }
}

}

void start_run_spectrogram(RunSpectrogram& spectrogram, int segment, std::vector<SampleNumber> breaks)
{
    spectrogram.segment = segment;
    spectrogram.breaks = std::move(breaks);
    spectrogram.batches.most = batches_ahead;
    try {
        spectrogram.kept = make_kept_spectrogram(segment, segment / 2);
    } catch (const std::bad_alloc&) {
        spectrogram.short_of_memory = true;
    }
    // Started last, once the fields the worker reads are set. It holds a reference, so the
    // spectrogram must stay where it is until the worker is joined.
    spectrogram.worker = std::thread(keep_batches, std::ref(spectrogram));
}

ShownSink run_spectrogram_sink(RunSpectrogram& spectrogram)
{
    return [&spectrogram](ShownBatch& batch) {
        put(spectrogram.batches, std::move(batch));
        batch = spare_item(spectrogram.batches);
    };
}

void end_run_spectrogram(RunSpectrogram& spectrogram, bool made)
{
    // The queue is ended before the join, as the worker leaves its loop only when take returns
    // false.
    end_queue(spectrogram.batches);
    if (spectrogram.worker.joinable())
        spectrogram.worker.join();
    spectrogram.batches.spare.clear();
    spectrogram.made = made && !spectrogram.short_of_memory;
}

// Needs the worker started already, and ends it itself on success, failure or stop alike.
bool read_run_spectrogram(RunSpectrogram& spectrogram, const std::string& folder, std::atomic<long long>& progress,
                          const std::atomic<bool>& stop, std::vector<std::string>& said)
{
    const ShownSink sink = run_spectrogram_sink(spectrogram);
    ShownBatch batch;
    bool stopped = false;
    const StretchRead read = read_stretch_values(folder, -1, -1, [&](const StretchSample& sample) {
        if (!add_shown(batch, sample.number, sample.values))
            return true;
        sink(batch);
        progress.fetch_add((long long)shown_batch_size, std::memory_order_relaxed);
        // The sink has swapped in a spare, which may still hold samples already used.
        clear_shown(batch);
        stopped = stop.load(std::memory_order_relaxed);
        return !stopped;
    });
    if (!batch.numbers.empty())
        sink(batch);
    said.insert(said.end(), read.said.begin(), read.said.end());
    const bool whole = read.ok && !stopped;
    end_run_spectrogram(spectrogram, whole);
    return whole;
}
