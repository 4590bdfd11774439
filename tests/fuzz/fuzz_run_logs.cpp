// libFuzzer target for the three logs as review reads them: the records,
// the stretches and gaps they make, the blocks and a read at a place. The
// input is the three logs' texts, X, Y and Z, parted by a form feed; they
// are written to a run's folder and opened as the program opens it.
// Whatever the logs hold, nothing crashes, every sample shown is a record
// in all three with its value, every block holds its samples' extremes,
// what is said names real lines, and memory stays within a small multiple
// of the logs.
#include "fuzz_check.h"

#include "review/run_opening.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace {

std::size_t base_bytes = 0;  // what a run of one sample takes

void open_logs(const std::string (&texts)[3], unsigned seed)
{
    const std::string& folder = scratch_folder();
    const char* names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
    std::vector<FileLines> files;
    LogRecords records[3];
    for (int axis = 0; axis < 3; ++axis) {
        write_file(folder + "/" + names[axis], texts[axis].data(), texts[axis].size());
        records[axis] = records_in(texts[axis]);
    }
    const std::size_t held_before = held_bytes();
    reset_peak();
    {
        RecordedRun run;
        std::atomic<long long> progress{0};
        std::atomic<bool> stop{false};
        open_run(run, folder, false, progress, stop);
        const std::size_t taken = peak_bytes() - held_before;
        const std::size_t input = texts[0].size() + texts[1].size() + texts[2].size();
        // Beyond a multiple of the input, a MiB: what the readers hold at
        // once depends on how the threads are scheduled (a loaded machine
        // let a reader fill a batch more than the run of one sample did).
        if (base_bytes && taken > base_bytes + (1u << 20) + 64 * input)
            fail("reading " + std::to_string(input) + " bytes of logs took " + std::to_string(taken)
                 + " bytes (a run of one sample takes " + std::to_string(base_bytes) + ")");
        for (int axis = 0; axis < 3; ++axis)
            files.push_back({run.paths[axis], lines_in(texts[axis])});
        check_said_lines(run.said, files);
        if (run.unreadable)
            fail("logs that are all there are said to be unreadable");
        check_run(run, records, true);
        check_frames(run, records, true, seed);
        if (!base_bytes)
            base_bytes = taken;
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string one[3] = {"1\t0.5\n", "1\t0.5\n", "1\t0.5\n"};
    open_logs(one, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string texts[3];
    split_logs(data, size, texts);
    unsigned seed = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    open_logs(texts, seed);
    return 0;
}
