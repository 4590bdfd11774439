#pragma once

// Logs of a recorded run, made by a test.

#include "sample.h"

#include <QString>

#include <functional>
#include <string>

// A vibration with a spike of a single sample every 997, up in X and Z and
// down in Y, every other one past the y range.
double recorded_value(SampleNumber n, int axis);

// Writes the three logs of samples 1 to n into folder as the program writes
// them; `line` may put other text in the place of record k of an axis.
using LogLine = std::function<std::string(int axis, SampleNumber k, const std::string& record)>;
void write_logs(const QString& folder, SampleNumber n, const LogLine& line = {});
