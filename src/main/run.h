#pragma once

#include "acquisition/backlog_watch.h"
#include "acquisition/line_buffer.h"
#include "display/plot_panels.h"
#include "display/sample_windows.h"
#include "main/dialogue.h"
#include "recording/sample_logs.h"
#include "sample.h"

#include <iostream>

class QPushButton;
class QSerialPort;
class QTimer;
class QWidget;

// Everything one run of the program holds. Only the event-loop thread
// touches it, one callback at a time, so nothing is locked.
struct Run {
    bool cond = false;          // measuring
    Sample convertedArray;      // the sample of the current tick
    SampleLogs logs;
    SampleWindows windows;
    PlotPanels panels;
    PortSettings settings;
    LineBuffer received;        // bytes from the device not yet taken
    BacklogWatch backlog;
    // The device went away: what it sent before is still taken, then
    // measuring stops and the loss is said.
    bool port_lost = false;
    bool echo_lost = false;     // standard output is closed; said once

    // The window owns everything below it.
    QWidget* window = nullptr;
    QSerialPort* port = nullptr;
    QTimer* tick = nullptr;
    QPushButton* start_button = nullptr;
    QPushButton* stop_button = nullptr;

    std::ostream* echo = &std::cout;
    std::ostream* messages = &std::cerr;
};
