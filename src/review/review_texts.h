#pragma once

// What review says in more than one place, made in one: the stretch asked
// for outside the run, and the rate a figure needs.

#include "review/run_reading.h"

#include <string>

// "--from 100 --to 300", of the ends given (-1 where not).
std::string stretch_given_text(SampleNumber from, SampleNumber to);

// "the run holds samples 1 to 1,000: --from 3000 is outside it", or, where
// the stretch is inside but too narrow, "... leaves fewer than two samples
// to show". from and to are -1 where not given.
std::string outside_the_run_text(const RunShown& shown, SampleNumber from, SampleNumber to, bool too_narrow = false);

// True if from or to (where given, not -1) lies outside the run.
bool outside_the_run(const RunShown& shown, SampleNumber from, SampleNumber to);

// "NEEDS: its data_time.txt does not tell it (give --rate HZ)" or "NEEDS: it
// has no data_time.txt (give --rate HZ)", needs being, say, "the spectrum
// needs the run's rate".
std::string rate_needed_text(const std::string& needs, bool time_file_present);

// "no such folder: DIR" where the folder asked for is not there at all (a
// typing slip, said once rather than as each file that cannot be read);
// empty otherwise.
std::string missing_folder_text(const std::string& folder);
