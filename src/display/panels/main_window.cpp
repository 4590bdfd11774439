#include "display/panels/main_window.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

QWidget* create_main_window(Size size, bool resizable)
{
    auto* window = new QWidget;
    window->setWindowTitle("Real time plot from ADXL357");
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor("green"));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    if (!resizable) {
        // The panels and buttons stand at the places of a 900 by 600 window.
        window->setFixedSize(default_window_size.width, default_window_size.height);
        return window;
    }
    window->setMinimumSize(default_window_size.width, default_window_size.height);
    window->setMaximumSize(largest_window_size.width, largest_window_size.height);
    window->resize(size.width, size.height);
    return window;
}

QLabel* add_status_area(QWidget* window)
{
    QLabel* label = add_text_line(window, layout_window(default_window_size, {}, {}).status);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A long line (what a stretch too short for a spectrum needs) wraps
    // within the area, not past the window's edge.
    label->setWordWrap(true);
    return label;
}

QLabel* add_text_line(QWidget* window, const Rect& place)
{
    auto* label = new QLabel(window);
    place_widget(label, place);
    label->setTextFormat(Qt::PlainText);
    QPalette white = label->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(white);
    label->show();
    return label;
}

void place_widget(QWidget* widget, const Rect& place)
{
    if (widget)
        widget->setGeometry(place.left, place.top, place.width, place.height);
}

Size window_size(const QWidget* window)
{
    return {window->width(), window->height()};
}

void on_resize(QWidget* window, std::function<void()> callback)
{
    // A size that changes in width and height at once comes as two signals,
    // and a drag as many: the layout follows once the loop is idle.
    auto* settle = new QTimer(window);
    settle->setSingleShot(true);
    settle->setInterval(0);
    QObject::connect(settle, &QTimer::timeout, window, std::move(callback));
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    QObject::connect(handle, &QWindow::widthChanged, settle, [settle] { settle->start(); });
    QObject::connect(handle, &QWindow::heightChanged, settle, [settle] { settle->start(); });
}
