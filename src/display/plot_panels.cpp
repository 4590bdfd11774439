#include "display/plot_panels.h"

#include <qcustomplot.h>

namespace {

struct PanelLook {
    const char* title;
    int left;
    int top;
    const char* colour;  // null: the library's colour for a first line
    Qt::PenStyle style;
};

constexpr PanelLook looks[3] = {
    {"X Acceleration (g) vs Time", 10, 10, "red", Qt::SolidLine},
    {"Y Acceleration (g) vs Time", 10, 240, nullptr, Qt::DashLine},
    {"Z Acceleration (g) vs Time", 440, 10, "green", Qt::SolidLine},
};

// The panels' texts are plain Latin; laying them out without shaping is
// a large share of each redraw saved, with the same glyphs on screen.
QFont unshaped(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QCustomPlot* build_panel(QWidget* window, const PanelLook& look)
{
    auto* plot = new QCustomPlot(window);
    plot->setGeometry(look.left, look.top, 400, 220);
    // The panel paints every one of its pixels, so nothing behind it is painted.
    plot->setAttribute(Qt::WA_OpaquePaintEvent);
    // One paint buffer for all layers: the overlay layer of its own is never used.
    plot->layer("overlay")->setMode(QCPLayer::lmLogical);
    auto* title = new QCPTextElement(plot, look.title);
    title->setFont(unshaped(title->font()));
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, title);
    for (QCPAxis* axis : plot->axisRect()->axes()) {
        axis->setLabelFont(unshaped(axis->labelFont()));
        axis->setTickLabelFont(unshaped(axis->tickLabelFont()));
    }
    plot->xAxis->setLabel("Time");
    plot->yAxis->setLabel("Acceleration");
    plot->yAxis->setRange(-2, 2);
    plot->xAxis->grid()->setVisible(false);
    plot->yAxis->grid()->setVisible(false);
    QPen pen = plot->addGraph()->pen();
    if (look.colour)
        pen.setColor(QColor(look.colour));
    pen.setStyle(look.style);
    plot->graph(0)->setPen(pen);
    plot->show();
    plot->replot();
    return plot;
}

}

PlotPanels build_plot_panels(QWidget* window)
{
    PlotPanels panels;
    for (int axis = 0; axis < 3; ++axis)
        panels.panel[axis] = build_panel(window, looks[axis]);
    return panels;
}

void show_sample(PlotPanels& panels, const Drawing& drawing, const SampleWindows& windows)
{
    for (QCustomPlot* plot : panels.panel)
        plot->xAxis->setRange(drawing.x_lower, drawing.x_upper);

    QVector<double> keys(drawing.count);
    for (long i = 0; i < drawing.count; ++i)
        keys[i] = static_cast<double>(drawing.first_x + i);
    const std::vector<double>* values[3] = {&windows.data1, &windows.data2, &windows.data3};
    for (int axis = 0; axis < 3; ++axis) {
        QVector<double> y(values[axis]->begin(), values[axis]->end());
        panels.panel[axis]->graph(0)->setData(keys, y, true);
        // Render the whole panel now; its window area is painted once for all
        // three when the tick returns to the event loop, not once per panel.
        panels.panel[axis]->replot(QCustomPlot::rpQueuedRefresh);
    }
}
