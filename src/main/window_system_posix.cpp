#include "main/window_system.h"

#include <cstdlib>

namespace {

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}

// X11 or Wayland, as Qt looks for them; a platform chosen by hand is the
// user's to stand by.
bool window_system_present()
{
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}
