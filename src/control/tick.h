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

// While a device streams, the tick polls the port this often, its wakes off;
// a quiet device wakes the loop at once when it sends.
inline constexpr int poll_interval_ms = 2;

// However quiet the device, a tick comes this often: for what the device's
// bytes do not bring (a device gone or back, messages from the logs' writer,
// an echo the console did not take at once).
inline constexpr int quiet_tick_ms = 10;

// The tick, run when the port has bytes, while a device streams, when a frame
// is due and every quiet_tick_ms. While measuring, takes every whole line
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
