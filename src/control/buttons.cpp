#include "control/buttons.h"

#include <QPushButton>

namespace {

QPushButton* make_button(QWidget* window, const char* text, int left)
{
    auto* button = new QPushButton(text, window);
    button->setFont(QFont("calibri", 12));
    button->move(left, 500);
    button->resize(button->sizeHint());
    button->show();
    return button;
}

}

QPushButton* place_start_button(QWidget* window)
{
    return make_button(window, "Start Measuring", 50);
}

QPushButton* place_stop_button(QWidget* window, const QPushButton* start_button)
{
    const int left = start_button->x() + start_button->sizeHint().width() + 450;
    return make_button(window, "Stop Measuring", left);
}
