#pragma once

// The outputs of --review that need no window and no display: --info,
// --csv, --spectrum-csv and --spectrogram-csv. Each reads the run as the
// window does and says what is wrong as it says it.

#include <atomic>

struct Console;
struct ReviewRequest;

// The program's exit status: 0 written, 1 nothing could be read or
// written, 2 the request does not fit the run. `stop` set (Ctrl+C) ends the
// reading and writing early: nothing is printed or left under the output's
// name, status 1.
int write_review_output(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop);
