#pragma once

#include "display/window_layout.h"

class QPushButton;
class QWidget;

// The Start button at its place (50, 500 in a window of 900 by 600); its
// press is wired by the caller.
QPushButton* place_start_button(QWidget* window);

// The Stop button 450 pixels right of the Start button's requested width in
// a window of 900 by 600, as much further as the window is wider. Needs the
// Start button placed and its events processed.
QPushButton* place_stop_button(QWidget* window, const QPushButton* start_button);

// The window's layout for its size now, with the buttons' requested sizes.
WindowLayout layout_with_buttons(const QWidget* window, const QPushButton* start_button,
                                 const QPushButton* stop_button);

// Both buttons moved to their places in the layout.
void place_buttons(const WindowLayout& layout, QPushButton* start_button, QPushButton* stop_button);
