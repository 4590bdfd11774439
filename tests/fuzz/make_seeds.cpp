// accel-fuzz-seeds DIR: the seed inputs of the file readers' fuzz targets,
// made with the recorder's own record and time line forms, into
// DIR/run_logs and DIR/time_file: a clean run, each kind of damage the
// review's tests hold, a cut-off record and its rewrite, gaps, and a time
// file with every event. The kept summary's seed is made by its target
// (FUZZ_SUMMARY_SEED).
#include "run_files/format_value.h"
#include "recording/log_file.h"
#include "recording/time_file.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace {

// The number, a tab, the value as format_value.h writes it, then the recorder's own line end, so
// an undamaged seed line has the form of a real record.
std::string record(SampleNumber n, double value)
{
    std::string line = std::to_string(n) + "\t";
    append_value(line, value);
    return line + log_line_end;
}

// Values run from -1 to 1 in steps of 0.001 and differ between axes: sample 1 gives (37 - 1000) /
// 1000 = -0.963 for axis 0 and -0.952 for axis 1. Taking n modulo 2001 before multiplying keeps
// the product from overflowing for the seed near the largest number.
double value_of(SampleNumber n, int axis)
{
    return double(((n % 2001) * 37 + axis * 11) % 2001 - 1000) / 1000;
}

// A line of a log in place of record n of an axis: the record, or what stands there.
using Change = std::function<std::string(int axis, SampleNumber n, const std::string& record)>;

// Binary mode and an explicit length keep carriage returns, form feeds and zero bytes as they are.
// The result of fclose counts too, since buffered bytes may fail to reach the disk only then; any
// failure ends the program with status 1.
void write(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// Joins the three logs into one input with a form feed between them, the form the run_logs target
// splits. Each record passes through change, which may return it, replace it, add lines around it
// or return nothing to drop it; without a change it goes in untouched.
void run_seed(const std::string& folder, const char* name, SampleNumber first, SampleNumber count,
              const Change& change = nullptr)
{
    std::string logs;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis > 0)
            logs += '\f';
        for (SampleNumber n = first; n < first + count; ++n) {
            const std::string line = record(n, value_of(n, axis));
            logs += change ? change(axis, n, line) : line;
        }
    }
    write(folder + "/" + name, logs);
}

// Damage at one record of one axis.
Change at(int which, SampleNumber where, const std::string& instead)
{
    // The text put in brings its own line end; without one, whatever follows in the log joins its
    // line.
    return [=](int axis, SampleNumber n, const std::string& line) { return axis == which && n == where ? instead : line; };
}

// The tail goes in raw after the last event's line end, for lines that time_line would not make.
void time_seed(const std::string& folder, const char* name, const std::vector<TimeEvent>& events,
               const std::string& tail = "")
{
    std::string text;
    for (const TimeEvent& event : events)
        text += time_line(event) + "\n";
    write(folder + "/" + name, text + tail);
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: accel-fuzz-seeds DIR\n");
        return 2;
    }
    const std::string logs = std::string(argv[1]) + "/run_logs", times = std::string(argv[1]) + "/time_file";
    // The folders must exist before the seeds are written, as fopen creates none. Seeds already
    // there are overwritten.
    std::filesystem::create_directories(logs);
    std::filesystem::create_directories(times);

    run_seed(logs, "clean", 1, 40);
    run_seed(logs, "not-a-record", 1, 40, at(1, 20, "20 0.5\n"));
    run_seed(logs, "a-word", 1, 40, at(0, 12, "12\tabc\n"));
    run_seed(logs, "nan", 1, 40, at(1, 17, "17\tnan\n"));
    run_seed(logs, "infinite", 1, 40, at(2, 30, "30\t-inf\n"));
    run_seed(logs, "negative-number", 1, 40, at(0, 25, "-25\t0.5\n"));
    run_seed(logs, "a-number-again", 1, 40, [](int axis, SampleNumber n, const std::string& line) {
        return axis == 1 && n == 10 ? line + line : line;
    });
    // Z gets a second record of sample 8 just before 15, with 0.25 where its first one has -0.682.
    run_seed(logs, "out-of-order", 1, 40, [](int axis, SampleNumber n, const std::string& line) {
        return axis == 2 && n == 15 ? record(8, 0.25) + line : line;
    });
    run_seed(logs, "cut-off", 1, 40, at(1, 22, "22\t0.2\t(cut off)\n"));
    run_seed(logs, "cut-off-rewritten", 1, 40, [](int axis, SampleNumber n, const std::string& line) {
        return axis == 0 && n == 22 ? "22\t0.2\t(cut off)\n" + line : line;
    });
    run_seed(logs, "a-gap", 1, 60, [](int, SampleNumber n, const std::string& line) {
        return n >= 20 && n < 35 ? std::string() : line;
    });
    run_seed(logs, "one-log-lacks-numbers", 1, 40, [](int axis, SampleNumber n, const std::string& line) {
        return axis == 1 && (n == 9 || n == 10) ? std::string() : line;
    });
    run_seed(logs, "cr-lf", 1, 30, [](int, SampleNumber, const std::string& line) {
        return line.substr(0, line.size() - 1) + "\r\n";
    });
    // The line is 5000 digits with no tab, so it holds neither a separate number nor a value.
    run_seed(logs, "a-long-line", 1, 30, at(1, 12, std::string(5000, '7') + "\n"));
    // The zero bytes come after record 29's line end and run straight into record 30, sharing its
    // line.
    run_seed(logs, "a-tail-without-end", 1, 30, [](int axis, SampleNumber n, const std::string& line) {
        return axis == 2 && n == 29 ? line + std::string(300, '\0') : line;
    });
    // Record 30 is the last of X, so its cut-off text ends that log with no line end, right before
    // the form feed.
    run_seed(logs, "being-written", 1, 30, at(0, 30, "30\t0.12"));
    run_seed(logs, "from-zero", 0, 40);
    // The loop's bound, first + count, is exactly the largest number, so it does not overflow, and
    // the last record is one below it.
    run_seed(logs, "near-the-largest-number", std::numeric_limits<SampleNumber>::max() - 40, 40);
    run_seed(logs, "a-longer-run", 1, 1500);
    // Sample 21 becomes 100000000000000021 in all three logs, while its value stays that of 21.
    run_seed(logs, "a-gap-of-nearly-every-number", 1, 40, [](int axis, SampleNumber n, const std::string& line) {
        return n <= 20 ? line : record(n + 100'000'000'000'000'000, value_of(n, axis));
    });

    const long long t0 = 1'797'526'683'123'456;  // 2026-12-17T16:58:03.123456Z
    // Times are in microseconds: samples 1 and 4001 are 1,000,040 apart, about 4000 samples a
    // second. The loss after 8000 lasts five seconds, and a second start follows the first stop by
    // 51.9 seconds, its numbers going on from 12401.
    time_seed(times, "every-event", {{1, t0, TimeMark::start}, {1, t0 + 10, TimeMark::at},
                                     {4001, t0 + 1'000'050, TimeMark::at}, {8000, t0 + 2'000'000, TimeMark::lost},
                                     {8001, t0 + 7'000'000, TimeMark::back}, {8002, t0 + 7'000'400, TimeMark::at},
                                     {12001, t0 + 8'000'100, TimeMark::at}, {12400, t0 + 8'100'000, TimeMark::stop},
                                     {12401, t0 + 60'000'000, TimeMark::start}, {12401, t0 + 60'000'300, TimeMark::at},
                                     {16401, t0 + 61'000'000, TimeMark::at}, {16500, t0 + 61'030'000, TimeMark::stop}});
    // The middle event lies an hour before the start, though its sample number grows.
    time_seed(times, "clock-set-back", {{1, t0, TimeMark::start}, {1, t0 + 10, TimeMark::at},
                                        {4001, t0 - 3'600'000'000, TimeMark::at}, {8001, t0 + 2'000'000, TimeMark::at}});
    // The tail holds a time with one decimal, an unknown mark, and a last line broken off inside
    // its time.
    time_seed(times, "damaged-line-and-unended-last", {{1, t0, TimeMark::start}, {1, t0 + 10, TimeMark::at}},
              "4001\t2026-12-17T16:58:04.1Z\tat\n4001\t2026-12-17T16:58:04.123456Z\tsoon\n8001\t2026-12-17T16");
    time_seed(times, "no-start", {{5, t0, TimeMark::at}, {4005, t0 + 1'000'000, TimeMark::at},
                                  {4100, t0 + 1'020'000, TimeMark::stop}});
    time_seed(times, "large-numbers", {{1, t0, TimeMark::start}, {1, t0, TimeMark::at},
                                       {999'999'999'999'999'999, t0 + 1, TimeMark::at}});
    return 0;
}
