/*
 * Puts the Start and Stop buttons on the run's window and passes their clicks, with the same Run,
 * to plot_start and plot_stop.
 */
#include "acquisition/buttons.h"

#include "acquisition/tick.h"
#include "main/run.h"

#include <QPushButton>

namespace {

QPushButton* make_button(Run& run, const char* text, int left)
{
    auto* button = new QPushButton(text, run.window);
    button->setFont(QFont("calibri", 12));
    button->move(left, 500);
    // After setFont, because the size hint depends on the font.
    button->resize(button->sizeHint());
    button->show();
    return button;
}

}

void place_start_button(Run& run)
{
    run.start_button = make_button(run, "Start Measuring", 50);
    // Run is captured by reference, so it must outlive these connections.
    QObject::connect(run.start_button, &QPushButton::clicked, run.window, [&run] { plot_start(run); });
}

void place_stop_button(Run& run)
{
    // With Start at x = 50, this is 500 plus its hinted width.
    const int left = run.start_button->x() + run.start_button->sizeHint().width() + 450;
    run.stop_button = make_button(run, "Stop Measuring", left);
    QObject::connect(run.stop_button, &QPushButton::clicked, run.window, [&run] { plot_stop(run); });
}
