#include "review/time_reading.h"

#include "run_files/run_file_names.h"
#include "run_files/log_reading.h"
#include "run_files/log_source.h"
#include "review/run_reading.h"

#include <cerrno>
#include <cstring>

namespace {

}

std::vector<TimeEvent> time_events_of(const std::string& text, std::vector<std::string>& said)
{
    std::vector<TimeEvent> events;
    long long line_number = 0, more = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // A last line without its end is that of a run still being
        // recorded, or cut short: left out without a word, as a log's.
        if (end == text.npos)
            break;
        ++line_number;
        TimeEvent event;
        const char* fault = read_time_line(std::string_view(text).substr(at, end - at), event);
        // The events come in the order they happened; a clock set back
        // meanwhile would make times run backwards.
        if (!fault && !events.empty() && event.utc_us < events.back().utc_us)
            fault = "a time before the line above's (the clock was set back?)";
        if (!fault && !events.empty() && event.number < events.back().number)
            fault = "a sample number below the line above's";
        if (fault) {
            if (int(said.size()) < problems_said)
                said.push_back("line " + std::to_string(line_number) + ": " + fault);
            else
                ++more;
        } else {
            events.push_back(event);
        }
        at = end + 1;
    }
    if (more > 0)
        said.push_back(std::to_string(more) + " more lines like these");
    return events;
}

RunTimes read_run_times(const std::string& folder)
{
    RunTimes times;
    const std::string path = in_folder(folder, time_file_name);
    int error = 0;
    LogFile file(open_log_to_read(path.c_str(), error));
    if (!file) {
        if (error != ENOENT)
            times.said.push_back(cannot_read_text(path, error));
        return times;
    }
    std::string text;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        if ((long long)(text.size() + got) > longest_time_file) {
            times.said.push_back(path + ": longer than " + std::to_string(longest_time_file >> 20)
                                 + " MiB: what is past it is left out");
            break;
        }
        text.append(buffer, got);
    }
    if (std::ferror(file.get())) {
        times.said.push_back(cannot_read_text(path, errno ? errno : EIO));
        return times;
    }
    std::vector<std::string> problems;
    times.events = time_events_of(text, problems);
    for (const std::string& problem : problems)
        times.said.push_back(path + (problem.rfind("line ", 0) == 0 ? " " : ": ") + problem);
    times.present = true;
    return times;
}
