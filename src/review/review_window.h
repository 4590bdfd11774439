#pragma once

#include "sample.h"

#include <string>

struct Console;
class QLabel;
class QWidget;

// What --review asks for.
struct ReviewRequest {
    std::string folder;         // where the three logs are; empty: the working folder
    SampleNumber from = -1;     // --from: the first sample shown; -1: the run's first
    double rate_hz = 0;         // --rate: the device's rate for the samples' times; 0: the time file's
    SampleNumber to = -1;       // --to: the last; -1: the run's last
    std::string png;            // --png: write the window's picture here and end
    bool use_cache = true;      // the run's summary kept in the cache folder (not --no-cache)
    double range_g = 2.0;
    bool spectrum = false;      // --spectrum: open in the spectrum view
    bool spectrogram = false;   // --spectrogram: open in the spectrogram view
    int segment = 4096;         // --segment: samples a spectrum's segment
};

// Shows a recorded run in the window people know from measuring (the main
// window, with notes the text below the Z panel), read from its logs while
// the window is up; nothing is written but the picture asked for. The
// program's exit status.
int review_run(const ReviewRequest& request, Console& console, QWidget* window, QLabel* notes);
