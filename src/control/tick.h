#pragma once

struct Console;
struct Measuring;
struct PlotPanels;
struct SampleLogs;
struct SampleWindows;
struct SerialLink;

// How long one tick may go on taking lines, so a click or a paint waits at
// most about this long; a tick that stops on it is followed at once.
inline constexpr double tick_budget_ms = 2.0;

// The tick, run every millisecond. While measuring, takes every whole line
// that waits, in order, until none is left or the budget is used: each one
// is one sample, echoed, recorded and added to the plots' windows. While
// not, drops what the device sends. Then writes what the console takes of
// the echo and lets the window draw and paint the newest samples, at most
// once per frame. A device that went away is said once the lines it sent
// before are taken. True if it stopped on its budget with lines left.
bool plot_data(Measuring& measuring, SerialLink& link, Console& console, SampleLogs& logs,
               SampleWindows& windows, PlotPanels& panels);
