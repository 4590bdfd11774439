#include "run_files/log_formats.h"

#include "run_files/log_source.h"

namespace {

// The first line is a record, or a record cut off while it was written; a
// log with no whole line yet may be any form and is taken as this one.
bool is_tab_records(std::string_view head)
{
    const std::size_t end = head.find('\n');
    if (end == std::string_view::npos)
        return true;
    const RecordLine first = parse_record(head.substr(0, end));
    return first.fault == nullptr || first.cut_off;
}

}

const LogFormat tab_records_format = {
    "N<TAB>value", is_tab_records, open_log_to_read, scan_bytes, scan_end, read_values_at, parse_record,
};

const LogFormat* const log_formats[log_format_count] = {&tab_records_format};

const LogFormat& format_of_head(std::string_view head)
{
    for (const LogFormat* format : log_formats)
        if (format->recognises(head))
            return *format;
    return *log_formats[0];
}

unsigned long long log_head_hash(const char* path)
{
    int error = 0;
    LogFile file(open_log_to_read(path, error));
    if (!file)
        return 0;
    char head[log_head_bytes];
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    // FNV-1a, 64 bits.
    unsigned long long hash = 1469598103934665603ULL;
    for (std::size_t i = 0; i < got; ++i)
        hash = (hash ^ static_cast<unsigned char>(head[i])) * 1099511628211ULL;
    return hash;
}

const LogFormat& format_of_log(const char* path)
{
    int error = 0;
    LogFile file(open_log_to_read(path, error));
    if (!file)
        return *log_formats[0];
    char head[log_head_bytes];
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    return format_of_head(std::string_view(head, got));
}
