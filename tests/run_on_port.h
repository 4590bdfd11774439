#pragma once

#include "control/run.h"

#include <memory>
#include <ostream>
#include <string>

class QWidget;

// Brings a run up on `port` as the program does after its dialogue, with the
// echo and messages sent where the caller says. Null if the port will not open.
std::unique_ptr<QWidget> run_on_port(Run& run, const std::string& port, std::ostream& echo, std::ostream& messages,
                                     SampleNumber page = page_width);

// One tick, and a press of Start, as the timer and the button run them. True
// if the tick ran out of its budget with bytes left untaken.
bool tick_once(Run& run);

// Stops every tick the program arms, so only tick_once ticks; the port's
// bytes are still read by Qt as they come. start_ticking lets them come again.
void hold_ticks(Run& run);
void press_start(Run& run);

// Lets the event loop run for a while, so the window is shown and painted.
void settle_events(int milliseconds);
