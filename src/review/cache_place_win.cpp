/*
 * Builds the path from LOCALAPPDATA; unset and empty both give no folder.
 */
#include "review/cache_place.h"

#include <cstdlib>

std::string summary_cache_folder()
{
    const char* local = std::getenv("LOCALAPPDATA");
    return local && *local ? std::string(local) + "\\accel-plot" : std::string();
}
