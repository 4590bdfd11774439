#pragma once

// What the window says of the run below the Z panel: its state, the samples
// taken and their rate, whether the logs are behind, and each axis's
// smallest, largest and RMS value over the last whole second.
#include "sample.h"

#include <string>

// One axis over a second.
// The mean and the spread about it are kept as Welford's running sums: the
// vibration about 1 g of gravity is a few mg, which a sum of squares less
// the mean's square would lose.
struct AxisSpread {
    double smallest = 0;
    double largest = 0;
    double mean = 0;
    double squared_deviations = 0;  // about the running mean
};

// The samples of one second of the run.
struct SecondOfSamples {
    double start_ms = -1;  // -1: none begun yet
    long count = 0;
    AxisSpread axis[3];
};

struct RunStatus {
    SecondOfSamples current;  // the second under way
    SecondOfSamples last;     // the last whole second
    double shown_ms = -1e300; // when the text was last made
};

// The text is made again at most this often.
inline constexpr double status_every_ms = 250;

// Counts a sample taken at now_ms: constant work, a few additions.
void note_sample_spread(RunStatus& status, const Sample& sample, double now_ms);

// Moves on to a new second once the current one is over (also when no
// sample came in it).
void roll_second(RunStatus& status, double now_ms);

// What the text says besides the samples' spread.
struct RunFacts {
    bool measuring = false;
    std::string waiting_for;   // the port of a device that went away, or empty
    SampleNumber taken = 0;
    long long logs_waiting = 0;  // samples not yet in the logs, said when behind
    bool logs_behind = false;
    bool held = false;           // the panels' picture is held
    std::string view;            // another view's text, in place of the axes' spread; empty: the time view
};

// The text: a few lines.
std::string status_text(const RunStatus& status, const RunFacts& facts);
