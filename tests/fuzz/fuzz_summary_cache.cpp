// libFuzzer target for the review's kept summary of a run: the input is the
// summary file, loaded for a small run's logs as the program loads it. It
// is loaded twice: as it is, when a summary that is taken must be exactly
// the one the logs make; and named for these logs with its check sum made
// to fit, as a summary damaged where no check sum sees it, when one that
// is taken must still never lead a picture or a read at a place outside
// the logs. A summary refused leaves nothing of it in the run.
#include "fuzz_check.h"

#include "review/run_opening.h"
#include "review/summary_cache.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Logs {
    std::string folder;
    LogIdentity identity[3];
    LogRecords records[3];
    RecordedRun read;  // the run as its logs make it
};

Logs* logs = nullptr;

std::string text_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two stretches with a gap, a bad line, a cut-off record and its rewrite.
void make_logs(Logs& made)
{
    made.folder = scratch_folder() + "/run";
    std::filesystem::create_directories(made.folder);
    const char* names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
    for (int axis = 0; axis < 3; ++axis) {
        std::string text;
        for (int n = 1; n <= 300; ++n) {
            if (n >= 120 && n < 140)
                continue;
            if (n == 50 && axis == 1)
                text += "50\t0.1\t(cut off)\n";
            if (n == 77 && axis == 2)
                text += "not a record\n";
            text += std::to_string(n) + "\t" + std::to_string(((n * 37 + axis * 11) % 200 - 100) / 100.0) + "\n";
        }
        write_file(made.folder + "/" + names[axis], text.data(), text.size());
        made.records[axis] = records_in(text);
    }
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    open_run(made.read, made.folder, false, progress, stop);
    if (!run_identity(made.read, made.identity))
        fail("cannot look at the logs");
}

bool same_pages(const RecordedRun& a, const RecordedRun& b)
{
    auto same = [](const auto& x, const auto& y) {
        if (x.size != y.size)
            return false;
        for (std::size_t i = 0; i < x.size; ++i)
            if (std::memcmp(&at(x, i), &at(y, i), sizeof at(x, i)) != 0)
                return false;
        return true;
    };
    bool equal = same(a.stretches, b.stretches) && same(a.places, b.places) && a.said == b.said;
    for (int level = 0; level < block_levels; ++level)
        equal = equal && same(a.blocks[level], b.blocks[level]) && a.block_size[level] == b.block_size[level];
    return equal;
}

// The summary the input is in the cache's place; fitted: named for these
// logs, its check sum fitting.
std::string place_summary(std::string bytes, bool fit_sum)
{
    // Its header names the logs it is of, after a magic of 16 bytes.
    if (fit_sum && bytes.size() >= 16 + sizeof logs->identity)
        std::memcpy(bytes.data() + 16, logs->identity, sizeof logs->identity);
    if (fit_sum && bytes.size() >= 8) {
        unsigned long long sum = 1469598103934665603ULL;
        for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
            sum = (sum ^ (unsigned char)bytes[i]) * 1099511628211ULL;
        std::memcpy(bytes.data() + bytes.size() - 8, &sum, sizeof sum);
    }
    const std::string path = summary_path(scratch_folder() + "/cache", logs->identity);
    std::filesystem::create_directories(scratch_folder() + "/cache");
    write_file(path, bytes.data(), bytes.size());
    return path;
}

void load(const std::string& bytes, bool fit_sum)
{
    const std::string path = place_summary(bytes, fit_sum);
    RecordedRun run;
    name_logs(run, logs->folder);
    std::string damaged;
    const std::size_t held_before = held_bytes();
    reset_peak();
    const bool taken = load_summary(run, path, logs->identity, damaged);
    // Nothing is allocated for counts the file cannot hold.
    if (peak_bytes() - held_before > (64u << 20) + 16 * bytes.size())
        fail("loading a summary of " + std::to_string(bytes.size()) + " bytes took "
             + std::to_string(peak_bytes() - held_before) + " bytes");
    if (!taken) {
        if (run.stretches.size || run.places.size || run.blocks[0].size || !run.said.empty()
            || run.block_size[0] != RecordedRun().block_size[0])
            fail("a summary refused left some of it in the run");
        return;
    }
    if (!fit_sum && !same_pages(run, logs->read))
        fail("a summary was taken that is not the one the logs make");
    publish_run(run, true);
    check_run(run, logs->records, !fit_sum);
    check_frames(run, logs->records, !fit_sum, (unsigned)bytes.size());
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    logs = new Logs;
    make_logs(*logs);
    // The kept summary of these logs, for a seed: FUZZ_SUMMARY_SEED=FILE.
    if (const char* seed = std::getenv("FUZZ_SUMMARY_SEED")) {
        const std::string path = summary_path(scratch_folder() + "/seed", logs->identity);
        const std::string why = save_summary(logs->read, path, logs->identity);
        if (!why.empty())
            fail(why);
        const std::string bytes = text_of(path);
        write_file(seed, bytes.data(), bytes.size());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    load(bytes, false);
    load(bytes, true);
    return 0;
}
