#pragma once

class QWidget;

// The one top-level window, 900 x 600, green, not yet shown. Its children
// are placed at fixed pixel positions and keep them when it is resized.
QWidget* create_main_window();
