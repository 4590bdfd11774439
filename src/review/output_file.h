#pragma once

// A file review writes for a script (--csv, --spectrum-csv,
// --spectrogram-csv), written beside its name and put in its place whole:
// a full disk or Ctrl+C never leaves a torn file under the name.

#include "run_files/log_reading.h"

#include <string>

struct OutputFile {
    std::string name;  // where it goes
    std::string part;  // where it is written meanwhile, "NAME.XXXXXXXX.part"
    LogFile file;
};

// Opens the part to write; false, with why in `why`, if it cannot be.
bool open_output(OutputFile& output, const std::string& name, std::string& why);

// Closes the part and, if `whole`, puts it in place under its name; false,
// with why in `why`, if a write, the close or the rename failed. The part
// is removed unless it took its place.
bool finish_output(OutputFile& output, bool whole, std::string& why);
