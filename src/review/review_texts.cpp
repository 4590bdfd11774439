/*
 * Builds the messages for a stretch outside the run, a missing rate and a missing folder. A
 * negative from or to counts as not given, both in the wording and in the range test.
 */
#include "review/review_texts.h"

#include "display/axis_ticks.h"

#include <filesystem>

std::string stretch_given_text(SampleNumber from, SampleNumber to)
{
    // The space appears only between two given ends: 100 and -1 give "--from 100" alone.
    return (from >= 0 ? "--from " + std::to_string(from) : std::string()) + (from >= 0 && to >= 0 ? " " : "")
        + (to >= 0 ? "--to " + std::to_string(to) : std::string());
}

std::string outside_the_run_text(const RunShown& shown, SampleNumber from, SampleNumber to, bool too_narrow)
{
    // Said of what was typed, not of the ends filled in for it.
    const std::string given = stretch_given_text(from, to);
    return "the run holds samples " + grouped_digits(shown.first) + " to " + grouped_digits(shown.last) + ": " + given
        + (too_narrow ? " leaves fewer than two samples to show" : " is outside it");
}

bool outside_the_run(const RunShown& shown, SampleNumber from, SampleNumber to)
{
    return (from >= 0 && (from < shown.first || from > shown.last)) || (to >= 0 && (to < shown.first || to > shown.last));
}

std::string rate_needed_text(const std::string& needs, bool time_file_present)
{
    return needs + (time_file_present ? ": its data_time.txt does not tell it (give --rate HZ)"
                                      : ": it has no data_time.txt (give --rate HZ)");
}

std::string missing_folder_text(const std::string& folder)
{
    std::error_code error;
    const auto status = std::filesystem::status(folder.empty() ? std::string(".") : folder, error);
    // The error code form reports failure without throwing. Only a definite not found gives a
    // message; other failures, such as denied access, return an empty text.
    return status.type() == std::filesystem::file_type::not_found ? "no such folder: " + folder : std::string();
}
