#include "review/run_reading.h"

#include "review/log_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

const char* const log_names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};

std::string in_folder(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

}

long long run_size(const std::string& folder)
{
    long long total = 0;
    for (const char* name : log_names) {
        struct stat about {};
        if (stat(in_folder(folder, name).c_str(), &about) == 0)
            total += static_cast<long long>(about.st_size);
    }
    return total;
}

RecordedRun read_run(const std::string& folder, std::atomic<long long>& progress, const std::atomic<bool>& stop)
{
    RecordedRun run;
    std::thread readers[3];
    for (int axis = 0; axis < 3; ++axis)
        readers[axis] = std::thread([&, axis] { run.logs[axis] = read_log(in_folder(folder, log_names[axis]), progress, stop); });
    for (std::thread& reader : readers)
        reader.join();

    for (const LogSummary& log : run.logs) {
        if (log.error) {
            run.said.push_back("cannot read " + log.path + ": "
                               + (log.error == log_not_a_file ? "it is not a regular file (a FIFO, a device or a socket)"
                                                              : std::strerror(log.error)));
            run.unreadable = true;
        }
    }
    if (run.unreadable)
        return run;
    for (const LogSummary& log : run.logs) {
        for (const std::string& problem : log.problems)
            run.said.push_back(log.path + " " + problem);
        if (log.more_problems > 0)
            run.said.push_back(log.path + ": " + std::to_string(log.more_problems) + " more lines like these");
    }
    const LogSummary& x = run.logs[0];
    bool same_start = true;
    for (const LogSummary& log : run.logs)
        same_start = same_start && (log.count == 0 || log.first == x.first);
    if (!same_start) {
        run.said.push_back("the logs start at different samples (" + std::to_string(run.logs[0].first) + ", "
                           + std::to_string(run.logs[1].first) + ", " + std::to_string(run.logs[2].first) + ")");
        return run;
    }
    run.first = x.count > 0 ? x.first : 1;
    run.count = std::min({run.logs[0].count, run.logs[1].count, run.logs[2].count});
    if (run.logs[0].count != run.logs[1].count || run.logs[1].count != run.logs[2].count) {
        std::string holds;
        for (int axis = 0; axis < 3; ++axis)
            holds += std::string(axis ? ", " : "") + log_names[axis] + " " + grouped(run.logs[axis].count);
        run.said.push_back("the logs hold different numbers of samples in order (" + holds + "): showing the "
                           + grouped(run.count) + " all three hold");
    }
    return run;
}

std::string grouped(SampleNumber number)
{
    std::string digits = std::to_string(number < 0 ? -number : number);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return number < 0 ? "-" + digits : digits;
}
