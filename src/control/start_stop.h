#pragma once

#include "sample.h"

struct Console;
struct Measuring;
struct SerialLink;

// Start button: measuring on, backlog dropped; reopens a lost port first,
// and stays stopped, having said why, if it will not open. While measuring
// it changes nothing.
void plot_start(Measuring& measuring, SerialLink& link, Console& console, SampleNumber next);

// Stop button: measuring off, and no more waiting for a device that went
// away; nothing else.
void plot_stop(Measuring& measuring);

// The device went away and what it sent before has been taken: says so and
// stops measuring as Stop does. If it was measuring, its port is then looked
// for, so measuring goes on by itself once the device is back.
void stop_for_lost_device(Measuring& measuring, SerialLink& link, Console& console, double now_ms);

// Waiting for the device: tries its port now and then, and once it opens
// (the same name, the same settings, its first line taken whole as at any
// opening) measures again from sample `next`, and says so.
void reopen_when_back(Measuring& measuring, SerialLink& link, Console& console, SampleNumber next, double now_ms);
