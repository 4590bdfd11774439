#include "display/plot_panels.h"

#include <qcustomplot.h>

#include <QScreen>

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

QCustomPlot* build_panel(QWidget* window, const PanelLook& look, QCPLayer*& line_layer)
{
    auto* plot = new QCustomPlot(window);
    plot->setGeometry(look.left, look.top, 400, 220);
    // The panel paints every one of its pixels, so nothing behind it is painted.
    plot->setAttribute(Qt::WA_OpaquePaintEvent);
    // The legend is never shown, yet laid out on every full redraw.
    delete plot->legend;
    plot->legend = nullptr;
    // Nor are the top and right axes; without ticks they compute none.
    for (QCPAxis* hidden : {plot->xAxis2, plot->yAxis2}) {
        hidden->setTicks(false);
        hidden->setTickLabels(false);
    }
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
    // The line in a buffer of its own, between the background and the axes
    // as before, so a sample redraws it alone; the rest stays in two buffers.
    plot->addLayer("lines", plot->layer("main"), QCustomPlot::limAbove);
    line_layer = plot->layer("lines");
    line_layer->setMode(QCPLayer::lmBuffered);
    plot->graph(0)->setLayer(line_layer);
    plot->layer("overlay")->setMode(QCPLayer::lmLogical);
    plot->show();
    plot->replot();
    return plot;
}

}

PlotPanels build_plot_panels(QWidget* window)
{
    PlotPanels panels;
    for (int axis = 0; axis < 3; ++axis)
        panels.panel[axis] = build_panel(window, looks[axis], panels.line_layers[axis]);
    const QScreen* screen = window->screen();
    if (screen && screen->refreshRate() > 0)
        panels.frame_ms = 1000.0 / screen->refreshRate();
    return panels;
}

void show_sample(PlotPanels& panels, const Drawing& drawing, const SampleWindows& windows)
{
    // Painting waits for paint_when_due; each redraw below would ask for it.
    for (QCustomPlot* plot : panels.panel)
        plot->setUpdatesEnabled(false);
    const QCPRange range(drawing.x_lower, drawing.x_upper);
    const bool moved = panels.panel[0]->xAxis->range() != range;
    if (moved) {
        for (QCustomPlot* plot : panels.panel)
            plot->xAxis->setRange(range);
        ++panels.full_replots;
    }

    QVector<double> keys(drawing.count);
    for (SampleNumber i = 0; i < drawing.count; ++i)
        keys[i] = static_cast<double>(drawing.first_x + i);
    const std::vector<double>* values[3] = {&windows.data1, &windows.data2, &windows.data3};
    for (int axis = 0; axis < 3; ++axis) {
        QVector<double> y(values[axis]->begin(), values[axis]->end());
        panels.panel[axis]->graph(0)->setData(keys, y, true);
        if (moved)
            panels.panel[axis]->replot(QCustomPlot::rpQueuedRefresh);
        else
            panels.line_layers[axis]->replot();
    }
    panels.unpainted = true;
}

void note_drawing(PlotPanels& panels, const Drawing& drawing)
{
    panels.latest = drawing;
    panels.undrawn = true;
    panels.unpainted = true;
}

void paint_when_due(PlotPanels& panels, const SampleWindows& windows, double now_ms)
{
    if (!panels.unpainted || now_ms - panels.last_frame_ms < panels.frame_ms)
        return;
    if (panels.undrawn) {
        show_sample(panels, panels.latest, windows);
        panels.undrawn = false;
    }
    // Enabling updates asks for a paint of the whole panel.
    for (QCustomPlot* plot : panels.panel)
        plot->setUpdatesEnabled(true);
    panels.last_frame_ms = now_ms;
    panels.unpainted = false;
    ++panels.frames;
}
