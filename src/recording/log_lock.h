#pragma once

// Hidden beside the logs; it holds the process id of the run that records.
inline constexpr const char* log_lock_file_name = ".accel-plot.lock";

// What taking the lock on the working directory's logs came to.
struct LogLock {
    bool held = false;   // this run holds it, or no lock could be made here
    long holder = 0;     // the process recording here already, when not held
};

// Takes the lock on the logs in the working directory, for the rest of the
// process's life, before anything empties them: a second run in the same
// folder must not wipe or interleave with the first one's records. Where no
// lock file can be made (a folder that is not writable), the logs cannot be
// written either, and the run goes on to say so.
LogLock lock_logs();
