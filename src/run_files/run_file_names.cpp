/*
 * Words a sample range with its verb, singular when both ends are equal.
 */
#include "run_files/run_file_names.h"

std::string samples_between(SampleNumber first, SampleNumber last)
{
    return first == last ? "sample " + std::to_string(first) + " is"
                         : "samples " + std::to_string(first) + " to " + std::to_string(last) + " are";
}
