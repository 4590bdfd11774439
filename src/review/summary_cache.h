#pragma once

#include "run_files/log_source.h"
#include "review/run_reading.h"

#include <string>

// A run's summary kept after its first read, so it opens again at once: a
// file a run in the cache folder, named by the logs' identity and holding
// it, checked whole before anything of it is used. The logs are never
// written.

// At most this many bytes of summaries are kept, the least lately used
// removed first.
inline constexpr long long most_cached_bytes = 2LL << 30;

bool same_identity(const LogIdentity& a, const LogIdentity& b);

// The three logs of run (paths set) as they are now; false if one cannot be
// looked at.
bool run_identity(const RecordedRun& run, LogIdentity (&identity)[3]);

// Where the summary of logs of this identity is kept in folder.
std::string summary_path(const std::string& folder, const LogIdentity (&identity)[3]);

// Fills run, which is empty but for its paths, from the summary kept at
// path for logs of this identity: true, with the run read to its end, if
// it is there and whole; else false, run as it was, and why in `damaged`
// if the file is there but cannot be used.
bool load_summary(RecordedRun& run, const std::string& path, const LogIdentity (&identity)[3], std::string& damaged);

// Keeps the summary of run, read to its end, at path; then removes the
// least lately used summaries in its folder past most_cached_bytes. Why
// not, or empty.
std::string save_summary(const RecordedRun& run, const std::string& path, const LogIdentity (&identity)[3]);
