#pragma once

#include "display/window_layout.h"

#include <functional>

class QLabel;
class QWidget;

// The one top-level window, green, not yet shown, titled "Real time plot
// from ADXL357". Fixed at 900 by 600 unless it is made resizable: then it
// opens at the size given and may be resized or maximised from 900 by 600
// up to the largest size, its layout following (lay_out_children).
QWidget* create_main_window(Size size = default_window_size, bool resizable = false);

// The run's state in a few lines of plain text, in the quarter below the Z
// panel.
QLabel* add_status_area(QWidget* window);

// A white line of plain text across the window, at its place.
QLabel* add_text_line(QWidget* window, const Rect& place);

// Moves a widget to its place.
void place_widget(QWidget* widget, const Rect& place);

// The window's size now.
Size window_size(const QWidget* window);

// Calls back once, on the event loop, after the window's size changed (a
// resize, a maximise), however many steps the change came in. The window
// must have been shown.
void on_resize(QWidget* window, std::function<void()> callback);
