#pragma once

struct Console;
struct Measuring;
struct PlotPanels;
struct Recorder;
struct SampleWindows;
struct SerialLink;

// How long one tick may go on taking lines, so a click or a paint waits at
// most about this long; a tick that stops on it is followed at once.
inline constexpr double tick_budget_ms = 2.0;

// The tick, run every millisecond. While measuring, takes every whole line
// that waits, in order, until none is left or the budget is used: each one
// is one sample, echoed, handed to the logs' writer and added to the plots'
// windows; while the writer's queue is full (a slow disk), lines wait in the
// link. While not measuring, drops what the device sends. Says when the logs
// fall behind the samples taken, and when they have caught up. Then writes what the console takes of
// the echo and lets the window draw and paint the newest samples, at most
// once per frame. A device that went away is said once the lines it sent
// before are taken. True if it stopped on its budget with bytes left (whole
// lines, or the start of one).
bool plot_data(Measuring& measuring, SerialLink& link, Console& console, Recorder& recorder,
               SampleWindows& windows, PlotPanels& panels);
