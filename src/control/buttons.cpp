/*
 * Makes the Start and Stop buttons and puts them where layout_window says for the window's present
 * size. Each placement passes in the size hints of the buttons that exist so far, so Start comes
 * first and Stop is laid out from both. After a resize, layout_with_buttons works out the places
 * and place_buttons applies them.
 */
#include "control/buttons.h"

#include "display/panels/main_window.h"

#include <QPushButton>

namespace {

QPushButton* make_button(QWidget* window, const char* text)
{
    // The window is the button's Qt parent and deletes it along with itself.
    auto* button = new QPushButton(text, window);
    button->setFont(QFont("calibri", 12));
    return button;
}

Size hint_of(const QPushButton* button)
{
    // A null button gives a default Size, so a layout can be asked for before both buttons exist.
    return button ? Size{button->sizeHint().width(), button->sizeHint().height()} : Size{};
}

void show_at(QPushButton* button, const Rect& place)
{
    place_widget(button, place);
    button->show();
}

}

QPushButton* place_start_button(QWidget* window)
{
    QPushButton* start = make_button(window, "Start Measuring");
    show_at(start, layout_window(window_size(window), hint_of(start), {}).start);
    return start;
}

QPushButton* place_stop_button(QWidget* window, const QPushButton* start_button)
{
    QPushButton* stop = make_button(window, "Stop Measuring");
    show_at(stop, layout_window(window_size(window), hint_of(start_button), hint_of(stop)).stop);
    return stop;
}

void place_buttons(const WindowLayout& layout, QPushButton* start_button, QPushButton* stop_button)
{
    place_widget(start_button, layout.start);
    place_widget(stop_button, layout.stop);
}

WindowLayout layout_with_buttons(const QWidget* window, const QPushButton* start_button, const QPushButton* stop_button)
{
    return layout_window(window_size(window), hint_of(start_button), hint_of(stop_button));
}
