#pragma once

struct Console;
struct Measuring;
struct PlotPanels;
struct SampleLogs;
struct SampleWindows;
struct SerialLink;

// The tick, run every millisecond: while measuring, takes at most one line
// from the link and turns it into one sample that is echoed, recorded and
// drawn; lets the window paint what was drawn, at most once per frame. A
// device that went away is said once the lines it sent before are taken.
void plot_data(Measuring& measuring, SerialLink& link, Console& console, SampleLogs& logs,
               SampleWindows& windows, PlotPanels& panels);
