#pragma once

// The three per-axis logs and how each pass goes into them.

#include "run_files/run_file_names.h"
#include "sample.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

struct ConsoleOut;

// A sample handed to the logs, and when.
struct HandedSample {
    SampleNumber number = 0;
    Sample sample;
    double handed_ms = 0;
};

// Samples held for the logs at most (64 MiB of them, minutes at the
// sensor's full rate): past this, a slow disk holds back the taking of lines,
// and a disk that cannot be written gives up the oldest.
inline constexpr std::size_t max_waiting_samples = 64 * 1024 * 1024 / sizeof(HandedSample);

// The logs as their writer keeps them: the samples waiting to go in, and
// what each log holds.
struct SampleLogs {
    std::deque<HandedSample> waiting;   // not yet in all three logs, oldest first
    SampleNumber written[3] = {0, 0, 0};  // the newest sample whose record is whole in each log
    // A record goes into all three logs or into none: why the last pass did
    // not go in whole (an errno), or 0.
    int fault = 0;
    // A log's fault was said and lasts: it is said once, when it starts, and
    // once more when a whole pass went in again.
    bool fault_said[3] = {false, false, false};
    // Half a record was left that could not be cut back off: it is marked
    // and ended before the next record, and said once.
    bool half_record[3] = {false, false, false};
    std::size_t mark_written[3] = {0, 0, 0};  // how much of its mark went in
    bool said_half_record[3] = {false, false, false};
    bool echo_whole = true;        // the console carries every sample: a fault can say so
    long long bytes_written = 0;   // kept in the logs this run, the three together
    bool said_folder_gone = false;
    // A log that is a link (to another disk, say) is followed, and said once.
    bool link_said[3] = {false, false, false};
    std::size_t bound = max_waiting_samples;
    // The newest sample whose record all three logs hold whole, and each
    // log's size up to it (-1: not known): what a forced end cuts back to.
    SampleNumber in_all = 0;
    long long size_at[3] = {0, 0, 0};
    SampleNumber given_up = 0;  // samples given up, said by their numbers
    // Set from another thread to end at once: a pass looks at it between its
    // file calls and stops where it is, counting nothing of what it wrote.
    const std::atomic<bool>* stop = nullptr;
    // Made anew for every pass; kept to spare the allocations.
    std::string batch[3];
    std::vector<std::size_t> record_ends[3];
};

// Creates the three logs, or truncates them if they exist.
void empty_logs(SampleLogs& logs, ConsoleOut& messages);

// Writes the first `limit` samples waiting into the logs, with one open, append and close
// per log, so another program reading the logs sees each record as soon as
// its pass is done, a log removed meanwhile is created again with the
// numbering carried on, and nothing waits in the program at the end. A
// record goes into all three logs or into none: when one log cannot take the
// pass (a full disk, a file size limit, a directory in its place), the
// others are cut back to their last record that all three hold, and the
// rest waits for the next pass. A log's records count only once it was
// closed without error. Faults are said once when they start, and once
// more when a whole pass went in again. False when `stop` came part way:
// the logs may then hold more than in_all, until cut back.
bool write_pass(SampleLogs& logs, ConsoleOut& messages, std::size_t limit = max_waiting_samples);

// Cuts each log back to its size up to sample `in_all` (size_at), where it
// holds more: what a pass left part way leaves no record in one log that
// the others lack. What cannot be cut back is said.
void cut_back_logs(SampleNumber in_all, const long long (&size_at)[3], ConsoleOut& messages);

// Forces what the logs hold to the disk (fdatasync), so a crash of the
// machine cannot take it; a log that fails to is said as a fault.
void make_durable(SampleLogs& logs, ConsoleOut& messages);

// At the end: a half record not yet marked is marked now, if it can be.
void mark_half_records(SampleLogs& logs);

// While the logs cannot be written: past `keep`, the oldest waiting
// samples are given up, in all three logs alike, and said by their numbers.
void give_up_past_bound(SampleLogs& logs, ConsoleOut& messages, std::size_t keep);

// Gives up every waiting sample, saying which and why (a sentence).
void give_up_waiting(SampleLogs& logs, ConsoleOut& messages, const std::string& why);

// What a log's fault is, in words: a system error's text, or why a log was
// refused.
std::string log_error_text(int error);
