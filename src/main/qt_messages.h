#pragma once

#include <string>

struct ConsoleOut;

// Qt's own messages (its platform plugins' warnings, say) go the program's
// way: added to the console's bounded path that never waits, from any
// thread, instead of a write that blocks on a console that does not take
// it. A fatal one is said in one line and ends the program with status 1.

// From now on Qt's messages are caught; until they have a way out they are
// held.
void catch_qt_messages();

// Qt's messages go to `messages` from now on, those held first; nullptr
// holds them again (the console is going away).
void route_qt_messages(ConsoleOut* messages);

// What is said when Qt cannot go on: why the window cannot be had, in one
// line, given Qt's text, whether Qt said it could not connect to a display,
// and the DISPLAY variable (nullptr if not set).
std::string why_qt_cannot_go_on(const std::string& text, bool no_display_connection, const char* display);

// Whether a message of Qt's is worth showing: not one that says Qt took a
// working fallback (a run-time folder of its own where XDG_RUNTIME_DIR is not
// set).
bool worth_showing(const std::string& text);
