/*
 * Turns what lock_logs found into the line to show and the decision to go on, reading holder or
 * error only for the outcome it belongs to.
 */
#include "recording/log_lock.h"

#include <cstring>

std::string lock_message(const LogLock& lock)
{
    const std::string cannot = "cannot lock this folder against a second run: ";
    switch (lock.outcome) {
    case LockOutcome::held:
        return {};
    case LockOutcome::held_elsewhere:
        return "another accel-plot is recording in this folder (process " + std::to_string(lock.holder) + ")";
    case LockOutcome::not_lockable:
        return cannot + std::strerror(lock.error);
    case LockOutcome::not_a_file:
        break;
    }
    return cannot + log_lock_file_name + " is not a regular file (a link, a folder or a device);"
        " remove it and start again";
}

bool may_record(const LogLock& lock)
{
    // not_lockable has a message yet passes, so a message alone does not mean stopping.
    return lock.outcome == LockOutcome::held || lock.outcome == LockOutcome::not_lockable;
}
