// libFuzzer target for the logs as --csv reads them: the input is the three
// logs' texts, X, Y and Z, parted by a form feed (the run_logs target's
// seeds serve), and the whole run is written as a CSV. Whatever the logs
// hold, nothing crashes, the rows are the samples review shows of them, in
// order and none else, each value is that sample's record in its log, and
// memory stays within a small multiple of the logs.
#include "fuzz_check.h"

#include "review/run_opening.h"
#include "review/stretch_csv.h"

#include <atomic>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::size_t base_bytes = 0;

void write_csv(const std::string (&texts)[3])
{
    const std::string& folder = scratch_folder();
    const char* names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
    LogRecords records[3];
    for (int axis = 0; axis < 3; ++axis) {
        write_file(folder + "/" + names[axis], texts[axis].data(), texts[axis].size());
        records[axis] = records_in(texts[axis]);
    }
    RecordedRun run;
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    open_run(run, folder, false, progress, stop);
    const RunShown shown = run_shown(run);

    CsvRequest request;
    request.folder = folder;
    request.file = folder + "/stretch.csv";
    const std::size_t held_before = held_bytes();
    reset_peak();
    const CsvWritten written = write_stretch_csv(request, SampleTimes());
    const std::size_t taken = peak_bytes() - held_before;
    const std::size_t input = texts[0].size() + texts[1].size() + texts[2].size();
    // The rows are written a MiB at a time.
    if (base_bytes && taken > base_bytes + (2u << 20) + 16 * input)
        fail("writing the CSV of " + std::to_string(input) + " bytes of logs took " + std::to_string(taken) + " bytes");
    if (!base_bytes)
        base_bytes = taken;
    if (!written.ok)
        fail("the CSV of logs that are all there was not written: " + (written.said.empty() ? "" : written.said[0]));

    std::ifstream in(request.file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != "sample,time_s,x,y,z")
        fail("the CSV has no header");
    // Review's samples, stretch by stretch, against the rows.
    std::size_t stretch = 0;
    SampleNumber in_stretch = 0, rows = 0;
    while (std::getline(in, line)) {
        while (stretch < shown.stretches && in_stretch == at(run.stretches, stretch).count) {
            ++stretch;
            in_stretch = 0;
        }
        if (stretch == shown.stretches)
            fail("the CSV has a row past the samples review shows: " + line);
        const SampleNumber expected = at(run.stretches, stretch).first + in_stretch;
        ++in_stretch;
        ++rows;
        std::istringstream fields(line);
        std::string field[5];
        for (std::string& f : field)
            std::getline(fields, f, ',');
        if (field[0] != std::to_string(expected) || !field[1].empty())
            fail("row " + std::to_string(rows) + " is not sample " + std::to_string(expected) + ": " + line);
        for (int axis = 0; axis < 3; ++axis) {
            char* end = nullptr;
            const double value = std::strtod(field[2 + axis].c_str(), &end);
            const auto found = records[axis].find(expected);
            if (field[2 + axis].empty() || *end || found == records[axis].end()
                || std::find(found->second.begin(), found->second.end(), value) == found->second.end())
                fail("row " + std::to_string(rows) + "'s value is no record of its sample: " + line);
        }
    }
    if (rows != shown.count)
        fail("the CSV has " + std::to_string(rows) + " rows; review shows " + std::to_string(shown.count) + " samples");
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string one[3] = {"1\t0.5\n", "1\t0.5\n", "1\t0.5\n"};
    write_csv(one);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string texts[3];
    split_logs(data, size, texts);
    write_csv(texts);
    return 0;
}
