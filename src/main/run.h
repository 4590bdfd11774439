#pragma once

#include "acquisition/serial_link.h"
#include "control/console.h"
#include "control/measuring.h"
#include "display/plot_panels.h"
#include "display/sample_windows.h"
#include "recording/recorder.h"

class QPushButton;
class QTimer;
class QWidget;

// Everything one run of the program holds, part by part; the entry owns it
// and hands each function the parts it uses. Only the event-loop thread
// touches it, one callback at a time, so nothing is locked.
struct Run {
    Measuring measuring;
    SerialLink link;
    Console console;
    Recorder recorder;
    SampleWindows windows;
    PlotPanels panels;

    // Owned by the window, as are the port and the panels' plots; the
    // console's streams are not.
    QWidget* window = nullptr;
    QTimer* tick = nullptr;
    QPushButton* start_button = nullptr;
    QPushButton* stop_button = nullptr;
    bool tick_follows = false;  // a tick that stopped on its budget has one queued behind it
};
