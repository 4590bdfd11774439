#include "review/summary_cache.h"

#include "run_files/record_form.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// sum2: lines said of a log keep its axis, not its path.
const char magic[16] = "accel-plot sum2";

// FNV-1a, 64 bits: enough to name a file and to see a damaged one.
struct Hash {
    unsigned long long value = 1469598103934665603ULL;
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ULL;
    }
};

struct Header {
    char magic[16] = {};
    LogIdentity identity[3];
    SampleNumber block_size[block_levels] = {};
    unsigned long long stretches = 0;
    unsigned long long blocks[block_levels] = {};
    unsigned long long said = 0;  // lines said, each its length then its bytes
};

// Writes through a hash; remembers a failure.
struct Out {
    std::FILE* file;
    Hash hash;
    bool good = true;
    void put(const void* data, std::size_t size)
    {
        hash.add(data, size);
        good = good && std::fwrite(data, 1, size, file) == size;
    }
};

struct In {
    std::FILE* file;
    Hash hash;
    bool get(void* data, std::size_t size)
    {
        if (std::fread(data, 1, size, file) != size)
            return false;
        hash.add(data, size);
        return true;
    }
};

template <class T>
void put_pages(Out& out, const Pages<T>& array)
{
    for (std::size_t i = 0; i < array.size; i += Pages<T>::page_size)
        out.put(&at(array, i), sizeof(T) * std::min(Pages<T>::page_size, array.size - i));
}

template <class T>
bool get_pages(In& in, Pages<T>& array, unsigned long long count)
{
    for (unsigned long long i = 0; i < count; ++i) {
        T value;
        if (!in.get(&value, sizeof value) || !push_back(array, value))
            return false;
    }
    return true;
}

// A line said of a log names it as the folder was typed: kept as the log's
// axis, so a later review names it as typed then.
constexpr char log_named = '\x01';

std::string kept_line(const RecordedRun& run, const std::string& line)
{
    for (int axis = 0; axis < 3; ++axis) {
        const std::string& path = run.paths[axis];
        if (!path.empty() && line.compare(0, path.size(), path) == 0)
            return std::string{log_named, char('0' + axis)} + line.substr(path.size());
    }
    return line;
}

std::string line_from_kept(const RecordedRun& run, const std::string& line)
{
    if (line.size() < 2 || line[0] != log_named || line[1] < '0' || line[1] > '2')
        return line;
    return run.paths[line[1] - '0'] + line.substr(2);
}

// The stretches follow one another, and their blocks are those a read
// makes: nothing read at a place can lie outside what was loaded.
bool sound(const RecordedRun& run)
{
    for (int level = 0; level < block_levels; ++level) {
        const SampleNumber expected = level == 0 ? 16 : run.block_size[level - 1] * level_ratio;
        if (run.block_size[level] < expected || (run.block_size[level] & (run.block_size[level] - 1)) != 0
            || run.block_size[level] > (SampleNumber(1) << 40))
            return false;
    }
    std::size_t blocks[block_levels] = {};
    SampleNumber before = 0;
    for (std::size_t i = 0; i < run.stretches.size; ++i) {
        const Stretch& s = at(run.stretches, i);
        // Its last sample, first + count - 1, is a number a record may carry.
        if (s.count <= 0 || s.first < 0 || s.first > largest_record_number + 1 - s.count || s.before != before)
            return false;
        if (i > 0) {
            const Stretch& last = at(run.stretches, i - 1);
            if (s.first <= last.first + last.count)
                return false;
        }
        for (int level = 0; level < block_levels; ++level) {
            if (s.block[level] != blocks[level])
                return false;
            blocks[level] += std::size_t((s.count + run.block_size[level] - 1) / run.block_size[level]);
        }
        before += s.count;
    }
    for (int level = 0; level < block_levels; ++level) {
        if (run.blocks[level].size != blocks[level])
            return false;
        for (std::size_t k = 0; k < run.blocks[level].size; ++k) {
            const BlockSpan& span = at(run.blocks[level], k);
            for (int axis = 0; axis < 3; ++axis)
                if (!std::isfinite(span.low[axis]) || !std::isfinite(span.high[axis]) || span.low[axis] > span.high[axis])
                    return false;
        }
    }
    if (run.places.size != blocks[0])
        return false;
    for (std::size_t k = 0; k < run.places.size; ++k)
        for (long long offset : at(run.places, k).offset)
            if (offset < 0)
                return false;
    return true;
}

std::string why(const std::error_code& error)
{
    return error.message();
}

// A part is being written for at most seconds: one an hour old was left by
// a review that ended before it was done.
constexpr auto stale_part_age = std::chrono::hours(1);

// The least lately used summaries removed while they hold more than
// most_cached_bytes, parts left behind counted and removed first.
void trim_cache(const fs::path& folder)
{
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> kept;
    long long total = 0;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const bool part = entry.path().extension() == ".part";
        if ((!part && entry.path().extension() != ".summary") || !entry.is_regular_file(error))
            continue;
        const long long size = (long long)entry.file_size(error);
        const fs::file_time_type when = entry.last_write_time(error);
        if (part && now - when > stale_part_age && fs::remove(entry.path(), error))
            continue;
        total += size;
        if (!part)
            kept.emplace_back(when, entry.path());
    }
    std::sort(kept.begin(), kept.end());
    for (const auto& [when, path] : kept) {
        if (total <= most_cached_bytes)
            break;
        const long long size = (long long)fs::file_size(path, error);
        if (fs::remove(path, error))
            total -= size;
    }
}

}

bool same_identity(const LogIdentity& a, const LogIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified_ns == b.modified_ns;
}

bool run_identity(const RecordedRun& run, LogIdentity (&identity)[3])
{
    for (int axis = 0; axis < 3; ++axis)
        if (!log_identity(run.paths[axis].c_str(), identity[axis]))
            return false;
    return true;
}

std::string summary_path(const std::string& folder, const LogIdentity (&identity)[3])
{
    Hash hash;
    hash.add(identity, sizeof identity);
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.summary", hash.value);
    return (fs::path(folder) / name).string();
}

bool load_summary(RecordedRun& run, const std::string& path, const LogIdentity (&identity)[3], std::string& damaged)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    In in{file, {}};
    Header header;
    RecordedRun& loaded = run;
    SampleNumber block_size[block_levels];
    std::copy(std::begin(run.block_size), std::end(run.block_size), block_size);
    bool good = in.get(&header, sizeof header) && std::memcmp(header.magic, magic, sizeof magic) == 0;
    // Counts past what a file of this size can hold are damage, and are
    // not allocated for.
    std::error_code error;
    const unsigned long long bytes = fs::file_size(path, error);
    unsigned long long needed = sizeof header + header.stretches * sizeof(Stretch) + header.blocks[0] * sizeof(BlockPlace);
    for (int level = 0; good && level < block_levels; ++level) {
        loaded.block_size[level] = header.block_size[level];
        good = header.blocks[level] <= bytes / sizeof(BlockSpan);
        needed += header.blocks[level] * sizeof(BlockSpan);
    }
    good = good && !error && header.stretches <= bytes / sizeof(Stretch) && header.blocks[0] <= bytes / sizeof(BlockPlace)
        && needed <= bytes && header.said <= bytes;
    good = good && get_pages(in, loaded.stretches, header.stretches);
    for (int level = 0; good && level < block_levels; ++level)
        good = get_pages(in, loaded.blocks[level], header.blocks[level]);
    good = good && get_pages(in, loaded.places, header.blocks[0]);
    for (unsigned long long i = 0; good && i < header.said; ++i) {
        unsigned long long size = 0;
        good = in.get(&size, sizeof size) && size <= 65536;
        std::string line(good ? size : 0, '\0');
        good = good && in.get(line.data(), line.size());
        loaded.said.push_back(line_from_kept(run, line));
    }
    unsigned long long sum = 0;
    const unsigned long long expected = in.hash.value;
    good = good && std::fread(&sum, 1, sizeof sum, file) == sizeof sum && sum == expected
        && std::fgetc(file) == EOF && sound(loaded);
    std::fclose(file);
    // Another run's under the same name (the names are hashes) is no
    // damage, only not this one's.
    const bool matches = same_identity(header.identity[0], identity[0]) && same_identity(header.identity[1], identity[1])
        && same_identity(header.identity[2], identity[2]);
    if (!good || !matches) {
        if (!good)
            damaged = "the kept summary " + path + " is damaged: the logs are read again";
        // Nothing of it stays.
        std::copy(std::begin(block_size), std::end(block_size), loaded.block_size);
        loaded.stretches = {};
        for (Pages<BlockSpan>& blocks : loaded.blocks)
            blocks = {};
        loaded.places = {};
        loaded.said.clear();
        return false;
    }
    // Used now: the last to be removed.
    fs::last_write_time(path, fs::file_time_type::clock::now(), error);
    return true;
}

std::string save_summary(const RecordedRun& run, const std::string& path, const LogIdentity (&identity)[3])
{
    std::error_code error;
    const fs::path place(path);
    fs::create_directories(place.parent_path(), error);
    if (error)
        return "cannot make " + place.parent_path().string() + ": " + why(error);
    // A name of this writer's own: two reviews of one run may keep its
    // summary at once, and the last to finish puts its own in place.
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", unsigned(std::random_device{}()));
    const std::string part = path + "." + tag + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file)
        return "cannot write " + part + ": " + std::strerror(errno);
    Out out{file, {}};
    Header header;
    std::memcpy(header.magic, magic, sizeof magic);
    std::copy(std::begin(identity), std::end(identity), header.identity);
    std::copy(std::begin(run.block_size), std::end(run.block_size), header.block_size);
    header.stretches = run.stretches.size;
    for (int level = 0; level < block_levels; ++level)
        header.blocks[level] = run.blocks[level].size;
    header.said = run.said.size();
    out.put(&header, sizeof header);
    put_pages(out, run.stretches);
    for (const Pages<BlockSpan>& blocks : run.blocks)
        put_pages(out, blocks);
    put_pages(out, run.places);
    for (const std::string& said : run.said) {
        const std::string line = kept_line(run, said);
        const unsigned long long size = line.size();
        out.put(&size, sizeof size);
        out.put(line.data(), line.size());
    }
    const unsigned long long sum = out.hash.value;
    bool good = out.good && std::fwrite(&sum, 1, sizeof sum, file) == sizeof sum;
    const int write_error = errno;
    good = std::fclose(file) == 0 && good;
    if (!good) {
        fs::remove(part, error);
        return "cannot write " + part + ": " + std::strerror(write_error ? write_error : EIO);
    }
    fs::rename(part, place, error);
    if (error) {
        const std::string reason = why(error);
        fs::remove(part, error);
        return "cannot write " + path + ": " + reason;
    }
    trim_cache(place.parent_path());
    return {};
}
