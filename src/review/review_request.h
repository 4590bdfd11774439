#pragma once

// What the command line asks to be shown and how: live, the views and their
// settings; with --review, also which run, which stretch, and what to write.

#include "display/window_layout.h"
#include "sample.h"

#include <string>

// What --review makes: the window, or one output with no window.
enum class Output {
    window,           // the review window (or its picture with --png)
    info,             // --info: what the run was, on standard output
    csv,              // --csv FILE: the stretch's samples
    spectrum_csv,     // --spectrum-csv FILE: the stretch's spectral density
    spectrogram_csv,  // --spectrogram-csv FILE: each segment's density
    trend_csv,        // --trend-csv FILE: each interval's figures
};

struct ReviewRequest {
    std::string folder;         // where the three logs are; empty: the working folder
    SampleNumber from = -1;     // --from: the first sample shown; -1: the run's first
    SampleNumber to = -1;       // --to: the last; -1: the run's last
    double from_s = -1;         // --from-time: seconds from the run's first sample; -1 none
    double to_s = -1;           // --to-time
    Output output = Output::window;
    std::string output_file;    // the file --csv, --spectrum-csv, --spectrogram-csv or --trend-csv writes
    std::string png;            // --png: write the window's picture here and end
    bool use_cache = true;      // the run's summary kept in the cache folder (not --no-cache)
    double rate_hz = 0;         // --rate: the device's rate for the samples' times; 0: the time file's
    double range_g = 2.0;       // --y-range: the time view shows -range_g to range_g
    int view = 0;               // --spectrum, --spectrogram: the view shown first (a row of view_rows)
    int segment = 4096;         // --segment: samples a spectrum's segment
    Size size = default_window_size;  // --size: the window's size when it opens
    bool size_given = false;    // --size was given: the live window may be resized too
    double band_low_hz = 10;    // --band: the band a vibration's RMS is quoted over
    double band_high_hz = 1000;
    std::string machine;        // --machine: the machine's class, for the velocity's zone; empty: none
    double interval_s = 1;      // --interval: seconds an interval of --trend-csv
};
