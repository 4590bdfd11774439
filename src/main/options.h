#pragma once

#include "analysis/live_spectrum.h"
#include "display/sample_windows.h"
#include "main/start_up/dialogue.h"
#include "review/review_request.h"

#include <string>
#include <vector>

// What the command line asks for.
struct Options {
    GivenSettings given;    // --port and --baud: questions not to ask
    bool list_ports = false;
    bool help = false;
    bool version = false;
    bool review = false;            // --review: look at a recorded run
    SampleNumber page = page_width; // --page: samples per live page
    double average_s = default_average_s;  // --average: seconds the live spectrum averages
    ReviewRequest request;          // what is shown and how, live too; the run and outputs for --review
    std::string error;      // one line saying what is wrong, if anything
    std::string help_text;
};

// Reads the command line (the program's name first), before anything else
// is done, so --help, --version, --list-ports and a bad option never touch
// the logs.
Options read_options(const std::vector<std::string>& arguments);
