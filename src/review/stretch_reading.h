#pragma once

#include "run_files/log_source.h"

// A stretch of a recorded run streamed from its three logs: each sample in
// all three, in order, with its values as numbers and as the logs' text.
// Lines that are no record of a finite value, or out of order, are passed
// over, as review leaves them out. Nothing but a buffer a log is held: a
// stretch of any length is read.

#include "sample.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct StretchSample {
    SampleNumber number = 0;
    double values[3] = {0, 0, 0};
    std::string_view texts[3];   // valid for the call only
};

struct StretchRead {
    bool ok = false;
    std::vector<std::string> said;  // why not, in one line each
};

// Calls `each` for every sample from `from` to `to` (-1: the run's first,
// its last) of the run in `folder` (empty: the working folder); `each`
// returns false to end the reading early, which is no failure.
StretchRead read_stretch(const std::string& folder, SampleNumber from, SampleNumber to,
                         const std::function<bool(const StretchSample&)>& each);

// Where the logs may be read from for a stretch: where the record of
// `number`, at or before the stretch's first, starts in each log (as the
// run's first read found it), and the logs' identity then. A log that is
// another file now, cut or written again in place, or grown without that
// record there, changed since: it is not read, and that is said.
struct LogPlace {
    SampleNumber number = -1;   // -1: from the logs' start
    long long offset[3] = {0, 0, 0};
    bool identified = false;    // identity holds the logs' as the run was read
    LogIdentity identity[3];
    unsigned long long head_hash[3] = {};
};

// What a stretch read says of logs that changed since the run was read.
inline constexpr const char* logs_changed_text =
    "the logs changed since the run was read: review it again";

// The same samples, their values only (the texts are left empty), each log
// parsed on a thread of its own a block of records ahead: reading the logs'
// text is most of a long stretch's cost, and the three are apart until
// their records are matched.
StretchRead read_stretch_values(const std::string& folder, SampleNumber from, SampleNumber to,
                                const std::function<bool(const StretchSample&)>& each,
                                const LogPlace& place = {});
