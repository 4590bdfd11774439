#pragma once

#include "recording/room_watch.h"
#include "recording/sample_logs.h"
#include "recording/sync_schedule.h"
#include "recording/time_file.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

struct ConsoleOut;

// The logs' writer, a thread of its own: the event thread hands each sample
// over and goes on, so a slow or stalled disk holds up only the logs, never
// the port, the echo, the plots or a click. Only this part's functions touch
// the lock, the queue and the thread.
struct Recorder {
    SampleLogs logs;  // the writer thread's alone once it has started, as are:
    TimeFile time;
    SyncSchedule sync;
    RoomWatch room;
    double room_check_every_ms = ::room_check_every_ms;
    ConsoleOut* messages = nullptr;
    std::atomic<bool> stop{false};    // end at once: the writer's passes look at it

    std::mutex lock;
    std::condition_variable wake;
    std::vector<HandedSample> queue;  // handed over, not yet taken by the writer
    std::vector<TimeEvent> time_queue;  // events for the time file, likewise
    std::size_t held = 0;             // samples the writer holds (waiting for the logs)
    SampleNumber oldest_held = 0;     // the oldest of them, the newest, and when the
    SampleNumber newest_held = 0;     // oldest was handed over
    double oldest_held_ms = 0;
    SampleNumber newest_handed = 0;   // the newest sample handed over
    SampleNumber given_up = 0;        // samples given up at hand-over
    SampleNumber logs_given_up = 0;   // and by the writer
    // What the logs hold for sure, as the writer last made it known: the
    // newest sample whose record all three hold whole, and each log's size
    // up to it. Made known only while no forced end was asked for, so a
    // forced end says and cuts back to the same sample.
    SampleNumber in_all = 0;
    long long size_at[3] = {0, 0, 0};
    int fault = 0;                    // why the last pass did not go in whole, or 0
    bool idle = false;                // the writer waits for samples: a sample wakes it
    bool echo_whole = true;           // the console carries every sample, as a fault may say
    bool closing = false;
    bool ended = false;               // the writer has written all it will
    std::thread writer;

    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();
};

// Starts the writer; messages (faults, samples given up) go to `messages`.
void start_recorder(Recorder& recorder, ConsoleOut& messages);

// Whether another sample may be handed over now. False while the disk is
// slow and the samples waiting reach the bound: lines then wait in the
// link instead. While the logs cannot be written at all, always true: the
// oldest waiting are given up on hand-over instead, so the samples waiting
// never pass the bound.
bool recorder_has_room(Recorder& recorder);

// Hands a sample over to be written under its number; returns at once.
void record_sample(Recorder& recorder, const Sample& sample, SampleNumber number, double now_ms);

// Hands an event of the run's time file over; returns at once.
void record_time(Recorder& recorder, const TimeEvent& event);

// Whether the console carries every sample now, which a log's fault says.
void note_echo(Recorder& recorder, bool whole);

// The samples handed over and not yet in the logs.
struct LogsLag {
    std::size_t waiting = 0;
    SampleNumber oldest = 0;   // the oldest of them, and the newest
    SampleNumber newest = 0;
    double oldest_ms = 0;      // when the oldest was handed over
    // The newest sample whose record all three logs hold whole, and the
    // newest handed over: those after in_all are not in the logs.
    SampleNumber in_all = 0;
    SampleNumber newest_handed = 0;
    SampleNumber given_up = 0;  // samples given up (and said) while the logs could not be written
    long long size_at[3] = {0, 0, 0};  // each log's size up to in_all (-1: not known)
};
LogsLag logs_lag(Recorder& recorder);

// What the logs hold of what was handed over, for the end's messages:
// "every sample is in the logs", or what is not.
std::string what_the_logs_hold(const LogsLag& lag);

// No more samples will come: the writer ends once everything is written (or,
// while the logs cannot be written, given up and said). Waits at most
// wait_ms; true when the writer has ended.
bool finish_recording(Recorder& recorder, int wait_ms);

// Ends the writing at once, keeping a record in all three logs or none: the
// writer makes no further file call once the one under way has returned (a
// call the system holds cannot be taken back), cuts back the logs that
// hold records past in_all, and ends. Waits at most wait_ms (-1: until
// then); true when the writer has ended. logs_lag then says what is not in
// the logs, and it does not change after this was first called.
bool end_recording_now(Recorder& recorder, int wait_ms);
