#pragma once

#include "main/dialogue.h"

struct Run;

// The start-up steps after the dialogue: panels, window on screen, buttons,
// port opened and flushed, first tick armed. False if the port will not open
// (the reason is already on run.messages).
bool bring_up(Run& run, const PortSettings& settings);
