#pragma once

#include <string>

// Hidden beside the logs; it holds the process id of the run that records.
inline constexpr const char* log_lock_file_name = ".accel-plot.lock";

// What taking the lock on the working directory's logs came to.
enum class LockOutcome {
    held,             // this run holds it
    held_elsewhere,   // another process holds it: this run must not touch the logs
    not_lockable,     // no lock can be had here (a folder that is not writable,
                      // a network share without locking): the run goes on unguarded
    not_a_file,       // the lock file is a link, a folder or a device: left alone
};

struct LogLock {
    LockOutcome outcome = LockOutcome::not_lockable;
    long holder = 0;  // the process recording here, when held elsewhere
    int error = 0;    // why not, when not lockable
};

// Takes the lock on the logs in the working directory, for the rest of the
// process's life, before anything empties them: a second run in the same
// folder must not wipe or interleave with the first one's records. The lock
// file is opened only as the regular file it should be, never through a
// link, so nothing elsewhere is written.
LogLock lock_logs();

// What to say of the outcome, if anything: one line, no line end.
std::string lock_message(const LogLock& lock);

// The run may go on: it holds the lock, or none can be had here.
bool may_record(const LogLock& lock);
