#pragma once

class QWidget;

// The one top-level window, 900 x 600, green, not yet shown. Its children
// are placed at fixed pixel positions and keep them when it is resized.
QWidget* create_main_window();

class QLabel;

// The run's state in a few lines of plain text, in the quarter below the Z
// panel.
QLabel* add_status_area(QWidget* window);
