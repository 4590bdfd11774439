#pragma once

#include "run_files/log_reading.h"
#include "run_files/log_source.h"
#include "review/pages.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A recorded run as its three logs hold it: the samples in all three, in
// stretches of numbers that follow one another, each stretch summarised by
// the smallest and largest value of its blocks at three levels, so a picture
// of any part of a run of any length is made from a few blocks per pixel
// column, and where each smallest block starts in the logs, for the values
// a closer picture needs.

inline constexpr int block_levels = 3;
// Each level's blocks hold this many of the level's below.
inline constexpr SampleNumber level_ratio = 64;
// The smallest blocks hold 16 samples, or more in a run so long that more
// than this many blocks would be kept: the summary stays within about 110 MB
// however long the run.
inline constexpr std::size_t most_blocks = 1'500'000;
// Stretches kept before the rest of a run is left out: a log damaged every
// other line would otherwise cost more than its samples.
inline constexpr std::size_t most_stretches = 100'000;

struct BlockSpan {
    double low[3] = {};
    double high[3] = {};
};

// Where a smallest block's first record starts in each log.
struct BlockPlace {
    long long offset[3] = {};
};

// Samples first .. first + count - 1, in all three logs.
struct Stretch {
    SampleNumber first = 0;
    SampleNumber count = 0;
    SampleNumber before = 0;                   // samples of the stretches before it
    std::size_t block[block_levels] = {};      // its first block at each level
};

// What may be drawn while the run is still read: the stretches made so far,
// the last one as far as its whole smallest blocks.
struct RunShown {
    std::size_t stretches = 0;
    SampleNumber in_last = 0;   // samples of the last stretch that may be drawn
    SampleNumber count = 0;     // samples in all
    SampleNumber first = 0;     // the first sample's number
    SampleNumber last = 0;      // the last's
    bool done = false;          // read to the end (or as far as it could be)
};

struct RecordedRun {
    std::string paths[3];                      // data_x.txt, data_y.txt, data_z.txt
    // The logs as they were when the run was opened: a log replaced since
    // is another run's.
    LogIdentity identity[3];
    unsigned long long head_hash[3] = {};  // of each log's first bytes
    bool identified = false;
    SampleNumber block_size[block_levels] = {16, 16 * level_ratio, 16 * level_ratio * level_ratio};
    // Grown by the reading, read by frames up to what shown says.
    Pages<Stretch> stretches;
    Pages<BlockSpan> blocks[block_levels];
    Pages<BlockPlace> places;                  // one per smallest block
    std::mutex shown_mutex;
    RunShown shown;
    // Once done:
    std::vector<std::string> said;             // what is wrong with the logs, a line each
    bool unreadable = false;                   // a log is missing or cannot be read: nothing to show
};

// What the frames may draw now.
RunShown run_shown(RecordedRun& run);

// The samples of stretch i that may be drawn.
inline SampleNumber stretch_count(const RecordedRun& run, const RunShown& shown, std::size_t i)
{
    return i + 1 == shown.stretches ? shown.in_last : at(run.stretches, i).count;
}

// Makes what was read so far known to the frames; done: all of it.
void publish_run(RecordedRun& run, bool done);

// Sets the paths of the three logs of folder, and notes what they are now
// (their identity and first bytes), for a later read to see they changed.
void name_logs(RecordedRun& run, const std::string& folder);

// Bytes of the three logs in folder, for a progress bar's whole.
long long run_size(const std::string& folder);

// The samples shown, in order, handed on in batches as the run is read,
// for work that needs every value (the run's spectrogram): the read's one
// pass over the logs serves it too.
struct ShownBatch {
    std::vector<SampleNumber> numbers;
    std::vector<double> values[3];
};
inline constexpr std::size_t shown_batch_size = 8192;

// Adds a sample to the batch; true once it is full.
inline bool add_shown(ShownBatch& batch, SampleNumber number, const double* values)
{
    batch.numbers.push_back(number);
    for (int axis = 0; axis < 3; ++axis)
        batch.values[axis].push_back(values[axis]);
    return batch.numbers.size() == shown_batch_size;
}

inline void clear_shown(ShownBatch& batch)
{
    batch.numbers.clear();
    for (std::vector<double>& values : batch.values)
        values.clear();
}
// Takes the batch; it may leave storage of its own in its place.
using ShownSink = std::function<void(ShownBatch&)>;

// Reads the three logs of folder side by side, once, into run; progress
// counts the bytes read, stop ends the reading early; the samples shown go
// to sink too, if there is one.
void read_run(RecordedRun& run, const std::string& folder, std::atomic<long long>& progress,
              const std::atomic<bool>& stop, const ShownSink& sink = {});

// The file `name` in the run's folder (empty: the working folder).
std::string in_folder(const std::string& folder, const char* name);

// "cannot read PATH: why", for an errno or log_not_a_file.
std::string cannot_read_text(const std::string& path, int error);
