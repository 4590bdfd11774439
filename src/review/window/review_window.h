#pragma once

#include "review/review_request.h"

struct Console;
class QLabel;
class QWidget;

// Shows a recorded run in the window people know from measuring (the main
// window, with notes the text below the Z panel), read from its logs while
// the window is up; nothing is written but the picture asked for. The
// program's exit status.
int review_run(const ReviewRequest& request, Console& console, QWidget* window, QLabel* notes);
