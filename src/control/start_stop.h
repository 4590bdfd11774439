#pragma once

struct Console;
struct Measuring;
struct SerialLink;

// Start button: measuring on, backlog dropped; reopens a lost port first,
// and stays stopped, having said why, if it will not open. While measuring
// it changes nothing.
void plot_start(Measuring& measuring, SerialLink& link, Console& console);

// Stop button: measuring off, nothing else.
void plot_stop(Measuring& measuring);

// The device went away and what it sent before has been taken: says so and
// stops measuring as Stop does.
void stop_for_lost_device(Measuring& measuring, SerialLink& link, Console& console);
