/*
 * Takes XDG_CACHE_HOME, else .cache under HOME; a relative XDG_CACHE_HOME is passed over, as the
 * XDG rules ask.
 */
#include "review/cache_place.h"

#include <cstdlib>

std::string summary_cache_folder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/')
        return std::string(cache) + "/accel-plot";
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.cache/accel-plot" : std::string();
}
