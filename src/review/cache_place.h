#pragma once

#include <string>

// Where the review keeps the summaries of runs it read: the user's cache
// folder, as this system has it (one file per system); empty if there is
// none.
std::string summary_cache_folder();
