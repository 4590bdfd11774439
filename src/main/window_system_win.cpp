#include "main/window_system.h"

// A Windows session always has its desktop.
bool window_system_present()
{
    return true;
}
