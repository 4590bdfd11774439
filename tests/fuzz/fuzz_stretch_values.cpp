// libFuzzer target for the logs as a spectrum reads them: each log parsed
// on a thread of its own, a few blocks ahead of the reader matching them.
// The input is the three logs' texts, X, Y and Z, parted by a form feed (the
// run_logs target's seeds serve). Whatever the logs hold, nothing crashes
// and no thread is left behind, and the samples are those the one-thread
// reader --csv uses gives, in order, with the same values to the bit, also
// when the reading is ended early, and when it begins at a place the run's
// first read found (as a zoomed view's reading does) rather than at the
// logs' start.
#include "fuzz_check.h"

#include "review/run_places.h"
#include "review/run_reading.h"
#include "review/stretch_reading.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Read {
    std::vector<SampleNumber> numbers;
    std::vector<double> values;
};

auto into(Read& read, std::size_t end_after)
{
    return [&read, end_after](const StretchSample& sample) {
        read.numbers.push_back(sample.number);
        read.values.insert(read.values.end(), sample.values, sample.values + 3);
        return read.numbers.size() < end_after;
    };
}

void same(const Read& one, const Read& apart)
{
    if (one.numbers != apart.numbers)
        fail("the threads' reading gave " + std::to_string(apart.numbers.size()) + " samples, one thread's "
             + std::to_string(one.numbers.size()));
    if (one.values.size() != apart.values.size()
        || (!one.values.empty()
            && std::memcmp(one.values.data(), apart.values.data(), one.values.size() * sizeof(double)) != 0))
        fail("the threads' reading gave other values");
}

void compare(const std::string& folder, std::size_t end_after)
{
    Read one, apart;
    const StretchRead by_one = read_stretch(folder, -1, -1, into(one, end_after));
    const StretchRead by_threads = read_stretch_values(folder, -1, -1, into(apart, end_after));
    if (!by_one.ok || !by_threads.ok)
        fail("logs that are all there were not read");
    same(one, apart);
}

// From the places of the run's first read: its first sample, one inside,
// one in each of its first stretches, and its last.
void compare_placed(const std::string& folder)
{
    RecordedRun run;
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    read_run(run, folder, progress, stop);
    const RunShown shown = run_shown(run);
    if (run.unreadable || shown.count == 0)
        return;
    std::vector<SampleNumber> froms = {shown.first, shown.first + (shown.last - shown.first) / 3 * 2, shown.last};
    for (std::size_t i = 0; i < shown.stretches && i < 4; ++i)
        froms.push_back(at(run.stretches, i).first + stretch_count(run, shown, i) / 2);
    for (SampleNumber from : froms) {
        Read one, placed;
        const StretchRead by_one = read_stretch(folder, from, -1, into(one, std::size_t(-1)));
        const StretchRead from_place
            = read_stretch_values(folder, from, -1, into(placed, std::size_t(-1)), place_of(run, shown, from));
        if (!by_one.ok || !from_place.ok)
            fail("logs that are all there were not read from a place");
        same(one, placed);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string texts[3];
    split_logs(data, size, texts);
    const std::string& folder = scratch_folder();
    const char* names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
    for (int axis = 0; axis < 3; ++axis)
        write_file(folder + "/" + names[axis], texts[axis].data(), texts[axis].size());
    compare(folder, std::size_t(-1));
    // Ended early, as a view that moved on ends it.
    compare(folder, size % 7 + 1);
    compare_placed(folder);
    return 0;
}
