/*
 * Reads three logs on a thread each and joins their records by sample number on the calling
 * thread. Records pass in batches through one bounded queue per log; the join compares the heads
 * of the three and adds matching samples to the run's stretches and to its low and high blocks at
 * several sizes. Numbers that do not match are counted and said as lines of text. While this goes
 * on, publish_run copies the progress under a mutex for run_shown to fetch from another thread.
 * The readers' errors and problems are looked at only after their threads have been joined.
 */
#include "review/run_reading.h"

#include "display/axis_ticks.h"
#include "run_files/log_formats.h"
#include "run_files/run_file_names.h"
#include "run_files/log_source.h"
#include "bounded_queue.h"
#include "run_files/three_logs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

std::string cannot_read_text(const std::string& path, int error)
{
    // log_not_a_file is no errno, so strerror has no text for it.
    return "cannot read " + path + ": " + (error == log_not_a_file ? not_a_regular_file_text : std::strerror(error));
}

std::string in_folder(const std::string& folder, const char* name)
{
    // An empty folder leaves the bare name, which opens in the working folder.
    if (folder.empty())
        return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

namespace {

// One log read on a thread of its own, its records handed on in batches.
struct LogRead {
    int error = 0;  // why the log could not be read: an errno, or log_not_a_file
    LogScan scan;
    BoundedQueue<std::vector<LogRecord>> queue;  // its records, a batch at a time
};

// The body of a reader thread. Running out of memory is kept as an error code, since an exception
// leaving a thread ends the program, and the queue is ended after success and failure alike, or
// the join would wait for more.
void read_log(LogRead& log, const std::string& path, std::atomic<long long>& progress, const std::atomic<bool>& stop)
{
    try {
        const LogFormat& format = format_of_log(path.c_str());
        LogFile file(format.open(path.c_str(), log.error));
        if (file) {
            std::vector<char> buffer(std::size_t(1) << 16);
            while (!stop.load(std::memory_order_relaxed)) {
                const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
                if (got == 0) {
                    // A read of 0 bytes is the end or a failure; EIO stands in where errno was not
                    // set, so that a failure is not taken for the end.
                    if (std::ferror(file.get()))
                        log.error = errno ? errno : EIO;
                    break;
                }
                progress.fetch_add(static_cast<long long>(got), std::memory_order_relaxed);
                std::vector<LogRecord> batch = spare_item(log.queue);
                batch.reserve(got / 12);
                format.scan(log.scan, buffer.data(), got, batch);
                // Empty batches are held back because next_batch returns a batch's first record
                // without looking at its size. A put that fails means the join wants no more.
                if (!batch.empty() && !put(log.queue, std::move(batch)))
                    break;
            }
            format.scan_end(log.scan);
        }
    } catch (const std::bad_alloc&) {
        log.error = ENOMEM;
    }
    end_queue(log.queue);
}

// The three logs' records joined: a sample is shown where all three hold
// its number; the numbers between two shown samples are said, as a gap
// where no log holds them, else as left out.
struct Join {
    RecordedRun& run;
    LogRead (&logs)[3];
    std::vector<LogRecord> batch[3];
    // The index in each batch of the next record not yet used.
    std::size_t at[3] = {};
    bool any = false;
    SampleNumber last = 0;          // the number of the last sample shown
    SampleNumber dropped[3] = {};   // records of each log left out since it
    // The lowest and highest number left out, meaningful only while a count in dropped is above 0.
    SampleNumber dropped_first = 0, dropped_last = 0;
    int stretches_said = 0;
    long long more_stretches = 0;
    std::vector<std::string> stretch_lines;
    bool full = false;              // as many stretches as are kept
    Stretch* stretch = nullptr;     // the one being read, and its open block at each level
    BlockSpan* open[block_levels] = {};
    const ShownSink* sink = nullptr;
    ShownBatch shown;               // for the sink
};

void hand_on(Join& join)
{
    // Clearing the batch after the call lets the next samples fill it anew; an empty batch is not
    // handed over.
    if (join.sink && !join.shown.numbers.empty()) {
        (*join.sink)(join.shown);
        clear_shown(join.shown);
    }
}

// The next record of a log; null at its end.
const LogRecord* next_batch(Join& join, int axis);

// Looks at the record without using it up; the caller moves on by raising at. The pointer holds
// only until the next batch of that log is taken.
inline const LogRecord* head(Join& join, int axis)
{
    if (join.at[axis] < join.batch[axis].size())
        return &join.batch[axis][join.at[axis]];
    return next_batch(join, axis);
}

const LogRecord* next_batch(Join& join, int axis)
{
    {
        // The emptied vector goes back to the reader so its memory is used again; one without
        // capacity, as at the start, is not worth returning.
        if (join.batch[axis].capacity() > 0) {
            join.batch[axis].clear();
            give_back(join.logs[axis].queue, std::move(join.batch[axis]));
        }
        // A vector that was moved from has no promised content, so it is cleared again before use.
        join.batch[axis].clear();
        join.at[axis] = 0;
        if (!take(join.logs[axis].queue, join.batch[axis]))
            return nullptr;
    }
    return &join.batch[axis][join.at[axis]];
}

// A record the other logs lack, counted to be said.
void note_dropped(Join& join, int axis, SampleNumber number)
{
    // No counts yet means this number opens a new range. After that the lowest and highest are
    // kept, since numbers from three logs need not arrive in order.
    const bool first = join.dropped[0] + join.dropped[1] + join.dropped[2] == 0;
    ++join.dropped[axis];
    join.dropped_first = first ? number : std::min(join.dropped_first, number);
    join.dropped_last = first ? number : std::max(join.dropped_last, number);
}

void drop(Join& join, int axis, SampleNumber number)
{
    note_dropped(join, axis, number);
    ++join.at[axis];
}

// Says numbers first .. last, which are not shown; between two shown
// samples they are drawn as a break.
void say_stretch(Join& join, SampleNumber first, SampleNumber last, bool between)
{
    const SampleNumber* held = join.dropped;
    std::string line;
    if (held[0] + held[1] + held[2] == 0) {
        line = samples_between(first, last) + " in none of the logs: a gap, drawn as a break";
    } else {
        const SampleNumber all = last - first + 1;
        std::string in, not_in, counts;
        bool whole = true;
        for (int axis = 0; axis < 3; ++axis) {
            // Where a log holds all or none of the range, naming the logs is enough. If one holds
            // 10 of 100 .. 109 and the others none, the line says which; if it holds 4, the counts
            // are given.
            whole = whole && (held[axis] == 0 || held[axis] == all);
            std::string& to = held[axis] ? in : not_in;
            to += std::string(to.empty() ? "" : " and ") + log_file_names[axis];
            counts += std::string(axis ? ", " : "") + log_file_names[axis] + (axis ? " " : " holds ") + grouped_digits(held[axis]);
        }
        line = samples_between(first, last) + " not in all three logs ("
            + (whole ? "in " + in + ", not in " + not_in : counts + (all > 1 ? " of them" : "")) + "): left out"
            + (between ? ", drawn as a break" : "");
    }
    // Beyond problems_said lines the stretches are only counted, and read_run adds that number as
    // a last line.
    if (join.stretches_said < problems_said) {
        ++join.stretches_said;
        join.stretch_lines.push_back(line);
    } else {
        ++join.more_stretches;
    }
    // The counts belong to the range just said; the next one starts from none.
    join.dropped[0] = join.dropped[1] = join.dropped[2] = 0;
}

}

void publish_run(RecordedRun& run, bool done)
{
    const std::size_t count = run.stretches.size;
    RunShown shown;
    shown.stretches = count;
    shown.done = done;
    if (count > 0) {
        const Stretch& last = back(run.stretches);
        const SampleNumber smallest = run.block_size[0];
        // While reading, the last stretch counts in whole smallest blocks, as its open block can
        // still change: 100 samples in blocks of 16 show as 96. When done, all 100 count.
        shown.in_last = done ? last.count : last.count / smallest * smallest;
        shown.count = last.before + shown.in_last;
        shown.first = at(run.stretches, 0).first;
        // A stretch just begun has no whole block yet; the 1 keeps shown.last from falling before
        // the stretch's first sample.
        shown.last = last.first + std::max<SampleNumber>(shown.in_last, 1) - 1;
    }
    std::lock_guard<std::mutex> lock(run.shown_mutex);
    run.shown = shown;
}

namespace {

// The smallest blocks' size for a run of about `records`.
void choose_blocks(RecordedRun& run, long long records)
{
    // Doubles the size until the expected records fit in most_blocks, then makes each level
    // level_ratio times the one below. This must come before the first sample is added, as blocks
    // are cut by these sizes.
    SampleNumber smallest = 16;
    while (records / smallest > (long long)most_blocks)
        smallest *= 2;
    for (int level = 0; level < block_levels; ++level, smallest *= level_ratio)
        run.block_size[level] = smallest;
}

// Sample number with its three values, where its records start.
bool add_to_summary(Join& join, SampleNumber number, const double (&value)[3], const long long (&offset)[3])
{
    RecordedRun& run = join.run;
    const bool follows = join.any && number == join.last + 1;
    // Said before join.last moves on, because the missing range starts right after the last sample
    // shown.
    if (join.any && !follows)
        say_stretch(join, join.last + 1, number - 1, true);
    else if (!join.any && join.dropped[0] + join.dropped[1] + join.dropped[2] > 0)
        say_stretch(join, join.dropped_first, number - 1, false);
    if (!follows) {
        if (run.stretches.size == most_stretches) {
            join.full = true;
            return false;
        }
        Stretch stretch;
        stretch.first = number;
        if (run.stretches.size > 0)
            stretch.before = back(run.stretches).before + back(run.stretches).count;
        // A new stretch starts new blocks at each level, so no block spans a gap, and place_of can
        // count blocks from this index.
        for (int level = 0; level < block_levels; ++level)
            stretch.block[level] = run.blocks[level].size;
        push_back(run.stretches, stretch);
        join.stretch = &back(run.stretches);
    }
    join.any = true;
    join.last = number;
    Stretch& stretch = *join.stretch;
    const SampleNumber i = stretch.count;
    for (int level = 0; level < block_levels; ++level) {
        // Sizes are powers of two.
        if ((i & (run.block_size[level] - 1)) == 0) {
            // The sample's index within its stretch is a multiple of the block size, so a block
            // opens here: with size 16, at samples 0, 16 and 32. Its first value is both the low
            // and the high so far.
            BlockSpan span;
            std::copy(value, value + 3, span.low);
            std::copy(value, value + 3, span.high);
            push_back(run.blocks[level], span);
            join.open[level] = &back(run.blocks[level]);
            // One place is stored for each smallest block, so an index into blocks[0] serves for
            // places too; place_of relies on that.
            if (level == 0) {
                BlockPlace place;
                std::copy(offset, offset + 3, place.offset);
                push_back(run.places, place);
            }
            continue;
        }
        BlockSpan& span = *join.open[level];
        for (int axis = 0; axis < 3; ++axis) {
            span.low[axis] = std::min(span.low[axis], value[axis]);
            span.high[axis] = std::max(span.high[axis], value[axis]);
        }
    }
    // Raised only after the blocks are done, since they need the index this sample has, not the
    // count with it.
    ++stretch.count;
    if (join.sink && add_shown(join.shown, number, value))
        hand_on(join);
    // Often enough for the picture to grow as it is read, from a slow
    // share too.
    if (((stretch.before + stretch.count) & 4095) == 0)
        publish_run(run, false);
    return true;
}

void join_logs(Join& join, long long largest_log, const std::atomic<bool>& stop)
{
    // Looks into the first batch without using it up, to estimate the number of records. If 1001
    // records span 20 000 bytes, one takes 20, and a largest log of 2 000 000 bytes holds about
    // 100 000. The floor of 1.0 keeps the division from blowing up.
    const LogRecord* first = head(join, 0);
    if (first && join.batch[0].size() > 1) {
        const double per_record = double(join.batch[0].back().offset - join.batch[0].front().offset)
            / double(join.batch[0].size() - 1);
        choose_blocks(join.run, (long long)(double(largest_log) / std::max(per_record, 1.0)));
    }
    match_records(
        -1,
        [&join](int axis, SampleNumber& number) {
            const LogRecord* record = head(join, axis);
            if (record)
                number = record->number;
            return record != nullptr;
        },
        [&join](int axis) { ++join.at[axis]; }, [&join](int axis, SampleNumber number) { note_dropped(join, axis, number); },
        [&join, &stop](SampleNumber number) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            // On a match the heads of all three logs stand at this number, so the batches can be
            // indexed directly.
            const LogRecord* at[3] = {&join.batch[0][join.at[0]], &join.batch[1][join.at[1]], &join.batch[2][join.at[2]]};
            const double value[3] = {at[0]->value, at[1]->value, at[2]->value};
            const long long offset[3] = {at[0]->offset, at[1]->offset, at[2]->offset};
            return add_to_summary(join, number, value, offset);
        });
    // After a stop or a failed read a log may have ended early, and the rest of the others would
    // wrongly be said to be missing from it.
    if (stop.load() || join.logs[0].error || join.logs[1].error || join.logs[2].error)
        return;
    // What the longer logs hold past the others' end.
    for (int axis = 0; axis < 3; ++axis) {
        for (const LogRecord* record; (record = head(join, axis));)
            drop(join, axis, record->number);
    }
    // With no sample shown there is no last one to count from, so the range starts at the lowest
    // number left out.
    if (join.dropped[0] + join.dropped[1] + join.dropped[2] > 0)
        say_stretch(join, join.any ? join.last + 1 : join.dropped_first, join.dropped_last, false);
}

}

// Returns a copy, so the caller works with one consistent state while reading goes on.
RunShown run_shown(RecordedRun& run)
{
    std::lock_guard<std::mutex> lock(run.shown_mutex);
    return run.shown;
}

long long run_size(const std::string& folder)
{
    long long total = 0;
    // A negative size counts as 0 and does not lower the total.
    for (const char* name : log_file_names)
        total += std::max(0LL, log_bytes(in_folder(folder, name).c_str()));
    return total;
}

void name_logs(RecordedRun& run, const std::string& folder)
{
    for (int axis = 0; axis < 3; ++axis)
        run.paths[axis] = in_folder(folder, log_file_names[axis]);
    run.identified = true;
    for (int axis = 0; axis < 3; ++axis) {
        // The call stands left of && so that each log's identity is filled in even after another
        // one failed.
        run.identified = log_identity(run.paths[axis].c_str(), run.identity[axis]) && run.identified;
        run.head_hash[axis] = log_head_hash(run.paths[axis].c_str());
    }
}

void read_run(RecordedRun& run, const std::string& folder, std::atomic<long long>& progress,
              const std::atomic<bool>& stop, const ShownSink& sink)
{
    LogRead logs[3];
    long long largest = 0;
    name_logs(run, folder);
    for (const std::string& path : run.paths)
        largest = std::max(largest, log_bytes(path.c_str()));
    std::thread readers[3];
    // The axis is copied because the loop changes it while the thread runs; the rest is referred
    // to and outlives the threads, which are joined below.
    for (int axis = 0; axis < 3; ++axis)
        readers[axis] = std::thread([&, axis] { read_log(logs[axis], run.paths[axis], progress, stop); });
    Join join{run, logs, {}, {}, false, 0, {}, 0, 0, 0, 0, {}, false, nullptr, {}, sink ? &sink : nullptr, {}};
    bool memory = true;
    // Caught here so the readers are still joined: destroying a thread that has not been joined
    // ends the program.
    try {
        join_logs(join, largest, stop);
        hand_on(join);
    } catch (const std::bad_alloc&) {
        memory = false;
    }
    // Must come before the joins: a reader waiting for room in a full queue would otherwise never
    // finish.
    for (LogRead& log : logs)
        abandon_queue(log.queue);
    for (std::thread& reader : readers)
        reader.join();

    for (int axis = 0; axis < 3; ++axis) {
        // Memory running out in a reader or in the join is said once, below, and not for each log.
        if (logs[axis].error == ENOMEM) {
            memory = false;
        } else if (logs[axis].error) {
            run.said.push_back(cannot_read_text(run.paths[axis], logs[axis].error));
            run.unreadable = true;
        }
    }
    if (!memory) {
        run.said.push_back("not enough memory to read the run in " + (folder.empty() ? std::string(".") : folder));
        run.unreadable = true;
    }
    // For an unreadable run just the reason is said; problems and gaps found in part of it would
    // mislead.
    if (!run.unreadable) {
        for (int axis = 0; axis < 3; ++axis) {
            for (const std::string& problem : logs[axis].scan.problems)
                run.said.push_back(run.paths[axis] + " " + problem);
            if (logs[axis].scan.more_problems > 0)
                run.said.push_back(run.paths[axis] + ": " + grouped_digits(logs[axis].scan.more_problems)
                                   + " more lines like these");
        }
        run.said.insert(run.said.end(), join.stretch_lines.begin(), join.stretch_lines.end());
        if (join.more_stretches > 0)
            run.said.push_back(grouped_digits(join.more_stretches) + " more stretches like these");
        if (join.full)
            run.said.push_back("more than " + grouped_digits(most_stretches) + " stretches: the run is shown up to sample "
                               + std::to_string(join.last) + " only");
    }
    // Published as done after a failure or a stop too, so that whoever watches run_shown sees the
    // reading end.
    publish_run(run, true);
}
