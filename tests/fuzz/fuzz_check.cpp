/*
 * Checks a run that review made from fuzzed logs against a second, simpler parse of the same
 * texts, and ends the process through fail at the first mismatch. records_in supplies the
 * reference, a map from sample number to the values given for it. check_run walks the run's
 * stretches and blocks and reads their values back from the files, so the files in run.paths must
 * still hold the texts the records came from. check_frames builds the lines of several views and
 * looks up each value drawn. Separately, allocation hooks keep the byte counts that held_bytes and
 * peak_bytes report.
 */
#include "fuzz_check.h"

#include "run_files/log_reading.h"
#include "review/review_view.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sanitizer/allocator_interface.h>

namespace {

// Atomic because the hooks run on whichever thread allocates or frees.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

// Every allocation, malloc's and new's, as the sanitizer's allocator
// hands it out and takes it back.
void allocated(const volatile void*, std::size_t size)
{
    const std::size_t now = held.fetch_add(size) + size;
    // A failed exchange reloads `before`, so the loop ends either with this total stored or with a
    // higher peak seen from another thread.
    std::size_t before = peak.load();
    while (now > before && !peak.compare_exchange_weak(before, now)) {
    }
}

// The hook is given only the pointer, so the size to take off is asked of the allocator.
void freed(const volatile void* pointer)
{
    held.fetch_sub(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
}

// Runs as a static initialiser; memory allocated before it is not counted. Zero means that the
// hooks could not be installed.
const int hooked = __sanitizer_install_malloc_and_free_hooks(allocated, freed);

std::string sample_text(SampleNumber n)
{
    return "sample " + std::to_string(n);
}

// Compares exactly, with no tolerance. A number that occurs on several lines has several values,
// and a match with one of them is enough.
bool holds(const LogRecords& records, SampleNumber n, double value)
{
    const auto found = records.find(n);
    return found != records.end() && std::find(found->second.begin(), found->second.end(), value) != found->second.end();
}

}

std::size_t held_bytes()
{
    if (!hooked)
        fail("the allocator's hooks are not installed: built without AddressSanitizer?");
    return held.load();
}
std::size_t peak_bytes() { return peak.load(); }
// Starts from what is held now, not from 0, so the peak less the held bytes at the reset is what
// the work since then needed.
void reset_peak() { peak.store(held.load()); }

// The trap ends the process by a signal, without destructors or exit handlers, so the message is
// written and flushed first.
void fail(const std::string& why)
{
    std::fprintf(stderr, "FINDING: %s\n", why.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

const std::string& scratch_folder()
{
    // mkdtemp writes the made-up name over the X's in place, so `pattern` is the real path
    // afterwards. An empty TMPDIR counts as unset.
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/accel-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            fail("cannot make a scratch folder");
        return pattern;
    }();
    return folder;
}

void write_file(const std::string& path, const char* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // fclose is part of the check because buffered bytes may fail to reach the disk only then.
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        fail("cannot write " + path);
}

void split_logs(const std::uint8_t* data, std::size_t size, std::string (&texts)[3])
{
    int axis = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // "a\fb\fc\fd" gives "a", "b" and "c\fd". Text is appended, so the caller must pass empty
        // strings.
        if (char(data[i]) == '\f' && axis < 2)
            ++axis;
        else
            texts[axis] += char(data[i]);
    }
}

LogRecords records_in(const std::string& text)
{
    LogRecords records;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            continue;
        char* stop = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old error would otherwise drop
        // a good line.
        errno = 0;
        const long long number = std::strtoll(line.c_str(), &stop, 10);
        // The number must reach right up to the tab: "12x" before it is dropped, and so is a
        // number too large for 64 bits.
        if (stop != line.c_str() + tab || errno)
            continue;
        // Text after the value is ignored, so "7", a tab and "1.5abc" still records 1.5 for sample
        // 7.
        const double value = std::strtod(line.c_str() + tab + 1, &stop);
        if (stop == line.c_str() + tab + 1)
            continue;
        records[number].push_back(value);
    }
    return records;
}

// "a\nb" and "a\nb\n" both have 2 lines, and an empty text has none.
long long lines_in(const std::string& text)
{
    const long long ended = std::count(text.begin(), text.end(), '\n');
    return ended + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

void check_run(RecordedRun& run, const LogRecords (&records)[3], bool trusted)
{
    const RunShown shown = run_shown(run);
    if (!shown.done)
        fail("the run is not read to its end");
    if (shown.stretches > run.stretches.size)
        fail("more stretches shown than made");
    std::FILE* files[3] = {};
    for (int axis = 0; axis < 3; ++axis)
        if (!(files[axis] = std::fopen(run.paths[axis].c_str(), "rb")))
            fail("cannot open " + run.paths[axis]);
    // The sum of the counts of the stretches walked so far; each stretch's own `before` must equal
    // it, and at the end so must the run's count.
    SampleNumber before = 0;
    std::size_t blocks_read = 0;
    std::vector<double> values[3], read;
    for (std::size_t i = 0; i < shown.stretches; ++i) {
        const Stretch& s = at(run.stretches, i);
        if (s.count <= 0 || s.before != before)
            fail("stretch " + std::to_string(i) + " is not counted as the ones before it");
        // Strictly greater, as touching stretches would be one: after samples 1 to 5 the next
        // stretch may begin at 7, but not at 6.
        if (i > 0 && s.first <= at(run.stretches, i - 1).first + at(run.stretches, i - 1).count)
            fail("stretch " + std::to_string(i) + " does not follow the one before it");
        const SampleNumber count = stretch_count(run, shown, i);
        before += s.count;
        if (trusted)
            for (SampleNumber n = s.first; n < s.first + count; ++n)
                for (int axis = 0; axis < 3; ++axis)
                    if (!records[axis].count(n))
                        fail(sample_text(n) + " is shown but is in no record of " + run.paths[axis]);
        // Its values, read at each smallest block's place as a frame reads them.
        const SampleNumber size = run.block_size[0];
        for (auto& v : values)
            v.clear();
        bool whole = true;
        // blocks_read runs on across stretches, so a run that is not trusted costs at most 4096
        // block reads in all, however many samples it claims to have.
        for (SampleNumber k = 0; k * size < count && (trusted || blocks_read < 4096); ++k, ++blocks_read) {
            const SampleNumber first = s.first + k * size;
            // The last block may be short: with a block size of 100 and 250 samples, the blocks
            // hold 100, 100 and 50.
            const SampleNumber in_block = std::min(size, count - k * size);
            const BlockPlace& place = at(run.places, s.block[0] + std::size_t(k));
            for (int axis = 0; axis < 3; ++axis) {
                if (!read_values_at(files[axis], place.offset[axis], first, in_block, read)) {
                    if (trusted)
                        fail("the values of " + sample_text(first) + " on cannot be read at their place in "
                             + run.paths[axis]);
                    // A kept summary may point to places that do not fit the logs, so a failed
                    // read there is no finding; it only rules out the check of extremes.
                    whole = false;
                    continue;
                }
                if (read.size() != std::size_t(in_block))
                    fail("a read at a place gave " + std::to_string(read.size()) + " values for "
                         + std::to_string(in_block));
                // Holds for runs that are not trusted as well: whatever a read does give must be a
                // record of that very sample.
                for (SampleNumber j = 0; j < in_block; ++j)
                    if (!holds(records[axis], first + j, read[std::size_t(j)]))
                        fail(sample_text(first + j) + "'s value read at its place is no record of " + run.paths[axis]);
                // Appended block by block, so values[axis][i] belongs to sample s.first + i, which
                // the extremes below rely on.
                values[axis].insert(values[axis].end(), read.begin(), read.end());
            }
        }
        if (!trusted || !whole)
            continue;
        // Every block's extremes at every level are its samples'.
        for (int level = 0; level < block_levels; ++level) {
            const SampleNumber bs = run.block_size[level];
            for (SampleNumber k = 0; k * bs < count; ++k) {
                const BlockSpan& span = at(run.blocks[level], s.block[level] + std::size_t(k));
                // Offsets within the stretch, `to` excluded. With blocks of 100 and 250 samples,
                // the third covers 200 to 249. As k * bs < count, the range is never empty.
                const SampleNumber from = k * bs, to = std::min(count, from + bs);
                for (int axis = 0; axis < 3; ++axis) {
                    const auto [low, high] = std::minmax_element(values[axis].begin() + from, values[axis].begin() + to);
                    if (span.low[axis] != *low || span.high[axis] != *high)
                        fail("a block of level " + std::to_string(level) + " from " + sample_text(s.first + from)
                             + " does not hold its samples' extremes in " + run.paths[axis]);
                }
            }
        }
    }
    if (before != shown.count)
        fail("the run's count is not its stretches'");
    for (std::FILE* file : files)
        std::fclose(file);
}

void check_frames(RecordedRun& run, const LogRecords (&records)[3], bool trusted, unsigned seed)
{
    const RunShown shown = run_shown(run);
    if (shown.count == 0)
        return;
    // Numbers are dropped here: a drawn value has only to occur somewhere in its axis's log, not
    // at a given sample.
    std::set<double> any_value[3];
    for (int axis = 0; axis < 3; ++axis)
        for (const auto& [n, values] : records[axis])
            any_value[axis].insert(values.begin(), values.end());
    const ReviewView whole = whole_run(shown);
    std::vector<ReviewView> views{whole};
    for (SampleNumber span : {SampleNumber(30), SampleNumber(700), SampleNumber(5000)}) {
        ReviewView view = whole;
        // At least 1, as a run of a single sample would otherwise make the remainder below divide
        // by zero.
        const SampleNumber room = std::max<SampleNumber>(whole.last_x - whole.first_x, 1);
        const SampleNumber lower = whole.first_x + SampleNumber(seed % std::uint64_t(room));
        // The start is pulled back so that the range ends by last_x: for samples 1 to 100, a span
        // of 30 and a start of 96, it becomes 70 to 100. In a run shorter than the span, the range
        // asked for begins before first_x.
        show_range(view, std::min(lower, whole.last_x - span), std::min(lower, whole.last_x - span) + span);
        views.push_back(view);
    }
    for (const ReviewView& view : views) {
        for (bool exact : {true, false}) {
            // Made anew for each picture, so none relies on logs opened for the one before.
            OpenLogs logs;
            const ViewLines lines = view_lines(run, shown, view, 400, exact ? &logs : nullptr);
            for (int axis = 0; axis < 3; ++axis) {
                if (lines.keys[axis].size() != lines.values[axis].size())
                    fail("a line's keys and values differ in number");
                for (double value : lines.values[axis]) {
                    if (std::isnan(value))
                        continue;  // a break
                    // NaN was passed over as a break above, so this catches the infinities.
                    if (!std::isfinite(value))
                        fail("a value drawn is not finite");
                    if (trusted && !any_value[axis].count(value))
                        fail("a value drawn is no record's of " + run.paths[axis]);
                }
            }
        }
    }
}

void check_said_lines(const std::vector<std::string>& said, const std::vector<FileLines>& files)
{
    for (const std::string& line : said) {
        for (const FileLines& file : files) {
            const std::string lead = file.path + " line ";
            if (line.compare(0, lead.size(), lead) != 0)
                continue;
            const long long number = std::atoll(line.c_str() + lead.size());
            if (number < 1 || number > file.lines)
                fail("said of a line " + file.path + " does not have (" + std::to_string(file.lines)
                     + " lines): " + line);
        }
    }
}
