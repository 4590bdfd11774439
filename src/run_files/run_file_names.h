#pragma once

// What the recorder and review both say of the logs, in the same words.

#include "sample.h"

#include <string>

// The three per-axis logs of a run, in the order X, Y, Z.
inline constexpr const char* log_file_names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};

// Beside them, the run's time base: when measuring began and ended, when
// the device went and came back, and a sample's time about once a second.
inline constexpr const char* time_file_name = "data_time.txt";

// Why a log's place that holds a FIFO, a device or a socket is not used.
inline constexpr char not_a_regular_file_text[] = "it is not a regular file (a FIFO, a device or a socket)";

// "sample N is" or "samples A to B are".
std::string samples_between(SampleNumber first, SampleNumber last);
