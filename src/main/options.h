#pragma once

#include "display/plot_panels.h"
#include "analysis/live_spectrum.h"
#include "analysis/welch.h"
#include "main/dialogue.h"

#include <string>
#include <vector>

// What the command line asks for.
struct Options {
    GivenSettings given;    // --port and --baud: questions not to ask
    bool list_ports = false;
    bool help = false;
    bool version = false;
    double range_g = plot_range_g;  // --y-range: the panels show -range_g to range_g
    SampleNumber page = page_width; // --page: samples per page
    bool review = false;            // --review: look at a recorded run
    std::string review_folder;      // the folder after --review
    SampleNumber from = -1;         // --from: the first sample shown in review; -1 none
    SampleNumber to = -1;           // --to: the last
    std::string png;                // --png: the picture to write in review
    bool use_cache = true;          // not --no-cache
    bool info = false;              // --info: what the run was, printed, no window
    std::string csv;                // --csv: the stretch's rows to write, no window
    double from_s = -1;             // --from-time: its first sample's time, in seconds from the run's first; -1 none
    double to_s = -1;               // --to-time: its last's
    std::string spectrum_csv;       // --spectrum-csv: the stretch's spectral density to write, no window
    std::string spectrogram_csv;    // --spectrogram-csv: the stretch's segments' densities to write, no window
    bool spectrum = false;          // --spectrum: open in the spectrum view
    bool spectrogram = false;       // --spectrogram: open in the spectrogram view
    double average_s = default_average_s;  // --average: seconds the live spectrum averages
    int segment = default_segment;  // --segment: samples a spectrum's segment
    double rate_hz = 0;             // --rate: the device's rate, for a run without a time file; 0 none
    std::string error;      // one line saying what is wrong, if anything
    std::string help_text;
};

// Reads the command line (the program's name first), before anything else
// is done, so --help, --version, --list-ports and a bad option never touch
// the logs.
Options read_options(const std::vector<std::string>& arguments);
