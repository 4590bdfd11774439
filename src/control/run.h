#pragma once

#include "acquisition/serial_port/serial_link.h"
#include "console/console.h"
#include "control/held_page.h"
#include "control/measuring.h"
#include "display/sample_windows.h"
#include "display/panels/views.h"
#include "recording/recorder.h"

class QLabel;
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
    Views views;  // the time view's panels, the spectrum's and the spectrogram's

    // Owned by the window, as are the port and the panels' plots; the
    // console's streams are not.
    QWidget* window = nullptr;
    QTimer* tick = nullptr;   // the tick that comes however quiet the device is
    QTimer* poll = nullptr;   // the next tick for the port: bytes came, or a device streams
    QTimer* frame = nullptr;  // the next tick for the screen: a frame is due
    QPushButton* start_button = nullptr;
    QPushButton* stop_button = nullptr;
    QLabel* status = nullptr;  // the run's state, below the Z panel
    bool ticking = false;  // a tick is running: bytes it reads wake nothing
    // Where a button went down on a panel: let go there, it is a click that
    // holds the picture or follows again; let go elsewhere, a drag.
    bool pressed = false;
    double press_x = 0, press_y = 0;
    HeldPage held;  // the picture held, to be moved about and read
    int first_view = time_view;  // --spectrum, --spectrogram: shown from the start
    bool follows_size = false;   // --size: the window may be resized, and its layout follows
};
