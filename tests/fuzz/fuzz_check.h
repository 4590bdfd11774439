#pragma once

// What the file readers' fuzz targets share: a scratch folder the files are
// written to, what the inputs' own lines hold, the checks that must hold of
// any run review makes of them, and the memory they took.

#include "review/run_reading.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Ends the run at once, as a crash would, saying why.
[[noreturn]] void fail(const std::string& why);

// A folder of the target's own, made once, empty of nothing in particular.
const std::string& scratch_folder();

void write_file(const std::string& path, const char* data, std::size_t size);

// A fuzzer's input as the three logs' texts, X, Y and Z, parted by form
// feeds (a third or later one is the Z log's text).
void split_logs(const std::uint8_t* data, std::size_t size, std::string (&texts)[3]);

// Every "N<TAB>value" a log's text holds, read leniently (a superset of the
// records review takes): by number, the values given for it.
using LogRecords = std::map<SampleNumber, std::vector<double>>;
LogRecords records_in(const std::string& text);

// Lines in a text, the last one counted whether it ends or not.
long long lines_in(const std::string& text);

// The checks on a run read to its end from logs whose texts are given:
// each stretch's samples are records in all three logs, read at their
// blocks' places with those values, and every block's extremes are those
// of its samples; trusted: the run came from the logs themselves (not
// from a kept summary, whose blocks are taken as they were kept).
void check_run(RecordedRun& run, const LogRecords (&records)[3], bool trusted);

// Pictures of the whole run and of a few stretches, with the values read
// and from the blocks alone: no value is drawn that no log holds (trusted),
// and none that is not finite.
void check_frames(RecordedRun& run, const LogRecords (&records)[3], bool trusted, unsigned seed);

// A file and the lines it has.
struct FileLines {
    std::string path;
    long long lines = 0;
};

// Each "PATH line L: ..." said names a line its file has.
void check_said_lines(const std::vector<std::string>& said, const std::vector<FileLines>& files);

// Bytes the program holds now, and the most since reset_peak.
std::size_t held_bytes();
std::size_t peak_bytes();
void reset_peak();
