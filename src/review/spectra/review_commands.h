#pragma once

// The outputs of --review that need no window and no display: --info,
// --csv, --spectrum-csv and --spectrogram-csv. Each reads the run as the
// window does and says what is wrong as it says it.

struct Console;
struct ReviewRequest;

// The program's exit status: 0 written, 1 nothing could be read or
// written, 2 the request does not fit the run.
int write_review_output(const ReviewRequest& request, Console& console);
