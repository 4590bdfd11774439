// libFuzzer target for the logs as a spectrum reads them: each log parsed
// on a thread of its own, a few blocks ahead of the reader matching them.
// The input is the three logs' texts, X, Y and Z, parted by a form feed (the
// run_logs target's seeds serve). Whatever the logs hold, nothing crashes
// and no thread is left behind, and the samples are those the one-thread
// reader --csv uses gives, in order, with the same values to the bit, also
// when the reading is ended early.
#include "fuzz_check.h"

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

void compare(const std::string (&texts)[3], std::size_t end_after)
{
    const std::string& folder = scratch_folder();
    const char* names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
    for (int axis = 0; axis < 3; ++axis)
        write_file(folder + "/" + names[axis], texts[axis].data(), texts[axis].size());
    Read one, apart;
    auto into = [end_after](Read& read) {
        return [&read, end_after](const StretchSample& sample) {
            read.numbers.push_back(sample.number);
            read.values.insert(read.values.end(), sample.values, sample.values + 3);
            return read.numbers.size() < end_after;
        };
    };
    const StretchRead by_one = read_stretch(folder, -1, -1, into(one));
    const StretchRead by_threads = read_stretch_values(folder, -1, -1, into(apart));
    if (!by_one.ok || !by_threads.ok)
        fail("logs that are all there were not read");
    if (one.numbers != apart.numbers)
        fail("the threads' reading gave " + std::to_string(apart.numbers.size()) + " samples, one thread's "
             + std::to_string(one.numbers.size()));
    if (one.values.size() != apart.values.size()
        || (!one.values.empty()
            && std::memcmp(one.values.data(), apart.values.data(), one.values.size() * sizeof(double)) != 0))
        fail("the threads' reading gave other values");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string texts[3];
    split_logs(data, size, texts);
    compare(texts, std::size_t(-1));
    // Ended early, as a view that moved on ends it.
    compare(texts, size % 7 + 1);
    return 0;
}
