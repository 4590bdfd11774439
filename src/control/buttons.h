#pragma once

class QPushButton;
class QWidget;

// The Start button at 50, 500 in the window; its press is wired by the caller.
QPushButton* place_start_button(QWidget* window);

// The Stop button 450 pixels right of the Start button's requested width.
// Needs the Start button placed and its events processed.
QPushButton* place_stop_button(QWidget* window, const QPushButton* start_button);
