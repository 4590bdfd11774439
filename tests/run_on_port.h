#pragma once

#include "main/run.h"

#include <memory>
#include <ostream>
#include <string>

class QWidget;

// Brings a run up on `port` as the program does after its dialogue, with the
// echo and messages sent where the caller says. Null if the port will not open.
std::unique_ptr<QWidget> run_on_port(Run& run, const std::string& port, std::ostream& echo, std::ostream& messages);

// Lets the event loop run for a while, so the window is shown and painted.
void settle_events(int milliseconds);
