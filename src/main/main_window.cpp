#include "main/main_window.h"

#include <QWidget>

QWidget* create_main_window()
{
    auto* window = new QWidget;
    window->setWindowTitle("Real time plot from ADXL357");
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor("green"));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // The panels and buttons stand at fixed pixel places: a window that
    // could be resized would cut them off or leave it empty green.
    window->setFixedSize(900, 600);
    return window;
}
