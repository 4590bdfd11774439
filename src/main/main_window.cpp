#include "main/main_window.h"

#include <QLabel>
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

QLabel* add_status_area(QWidget* window)
{
    auto* label = new QLabel(window);
    label->setGeometry(450, 250, 390, 200);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->show();
    return label;
}
