#include "display/panels/plot_panels.h"

#include "display/axis_ticks.h"
#include "display/panels/views.h"

#include <qcustomplot.h>

#include <QScreen>

#include <algorithm>

namespace {

struct PanelLook {
    const char* title;
    const char* colour;  // null: the library's colour for a first line
    Qt::PenStyle style;
};

constexpr PanelLook looks[3] = {
    {"X Acceleration (g) vs Time", "red", Qt::SolidLine},
    {"Y Acceleration (g) vs Time", nullptr, Qt::DashLine},
    {"Z Acceleration (g) vs Time", "green", Qt::SolidLine},
};

// The panels' texts are plain Latin; laying them out without shaping is
// a large share of each redraw saved, with the same glyphs on screen.
QFont unshaped(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Marks in the line's colour, drawn with it, pointing out of the panel.
QCPGraph* add_off_scale_marks(QCustomPlot* plot, const QPen& pen, QCPScatterStyle::ScatterShape shape,
                              QCPLayer* layer)
{
    QCPGraph* marks = plot->addGraph();
    marks->setLineStyle(QCPGraph::lsNone);
    marks->setScatterStyle(QCPScatterStyle(shape, pen.color(), pen.color(), 7));
    marks->setLayer(layer);
    return marks;
}

// A line drawn by pixel columns is solid whatever its look: dashes over
// columns of many samples each come out as hatching.
void set_line_style(QCustomPlot* plot, int axis, bool by_columns)
{
    QPen pen = plot->graph(0)->pen();
    const Qt::PenStyle style = by_columns ? Qt::SolidLine : looks[axis].style;
    if (pen.style() == style)
        return;
    pen.setStyle(style);
    plot->graph(0)->setPen(pen);
}

QCustomPlot* build_panel(QWidget* window, const Rect& place, const PanelLook& look, double range_g,
                         QCPLayer*& line_layer, QCPGraph* off_scale[2])
{
    QCustomPlot* plot = make_panel(window, place, look.title);
    plot->xAxis->setLabel("Time");
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    ticker->setSubTickCount(0);
    plot->xAxis->setTicker(ticker);
    plot->yAxis->setLabel("Acceleration");
    plot->yAxis->setRange(-range_g, range_g);
    plot->xAxis->grid()->setVisible(false);
    plot->yAxis->grid()->setVisible(false);
    QPen pen = plot->addGraph()->pen();
    if (look.colour)
        pen.setColor(QColor(look.colour));
    pen.setStyle(look.style);
    plot->graph(0)->setPen(pen);
    // A long page comes already reduced to its pixel columns, exactly; the
    // library's own reduction would only redo it, less exactly.
    plot->graph(0)->setAdaptiveSampling(false);
    // The line in a buffer of its own, between the background and the axes
    // as before, so a sample redraws it alone; the rest stays in two buffers.
    plot->addLayer("lines", plot->layer("main"), QCustomPlot::limAbove);
    line_layer = plot->layer("lines");
    line_layer->setMode(QCPLayer::lmBuffered);
    plot->graph(0)->setLayer(line_layer);
    off_scale[0] = add_off_scale_marks(plot, pen, QCPScatterStyle::ssTriangle, line_layer);
    off_scale[1] = add_off_scale_marks(plot, pen, QCPScatterStyle::ssTriangleInverted, line_layer);
    plot->layer("overlay")->setMode(QCPLayer::lmLogical);
    plot->show();
    // Laid out once to know the plot's width, then with the labels that
    // width gives; then its area stays where it is, whatever the labels come
    // to: the pixel columns drawn are counted from its width, and a label
    // row of another size would move every line.
    plot->replot();
    label_x_axis(plot);
    plot->replot();
    const QMargins margins = plot->axisRect()->margins();
    plot->axisRect()->setAutoMargins(QCP::msNone);
    plot->axisRect()->setMargins(margins);
    return plot;
}

// A mark for each value past the y range, just inside the edge it passed,
// so a glance tells that the line left the scale there.
void show_off_scale(QCustomPlot* plot, QCPGraph* const marks[2], const QVector<double>& keys,
                    const QVector<double>& values)
{
    constexpr double inset_px = 5;
    const QCPRange range = plot->yAxis->range();
    const double top = plot->yAxis->pixelToCoord(plot->yAxis->coordToPixel(range.upper) + inset_px);
    const double bottom = plot->yAxis->pixelToCoord(plot->yAxis->coordToPixel(range.lower) - inset_px);
    QVector<double> above_keys, above, below_keys, below;
    for (int i = 0; i < values.size(); ++i) {
        if (values[i] > range.upper) {
            above_keys << keys[i];
            above << top;
        } else if (values[i] < range.lower) {
            below_keys << keys[i];
            below << bottom;
        }
    }
    if (!above.isEmpty() || marks[0]->dataCount() > 0)
        marks[0]->setData(above_keys, above, true);
    if (!below.isEmpty() || marks[1]->dataCount() > 0)
        marks[1]->setData(below_keys, below, true);
}

}

QCustomPlot* make_panel(QWidget* window, const Rect& place, const char* title, double title_scale)
{
    auto* plot = new QCustomPlot(window);
    plot->setGeometry(place.left, place.top, place.width, place.height);
    // Laid out at this size now, not once shown, so the plot's area is known
    // before the first sample.
    plot->setViewport(plot->rect());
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
    auto* text = new QCPTextElement(plot, title);
    QFont font = unshaped(text->font());
    font.setPointSizeF(font.pointSizeF() * title_scale);
    text->setFont(font);
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, text);
    for (QCPAxis* axis : plot->axisRect()->axes()) {
        axis->setLabelFont(unshaped(axis->labelFont()));
        axis->setTickLabelFont(unshaped(axis->tickLabelFont()));
    }
    return plot;
}

PlotPanels build_plot_panels(QWidget* window, double range_g)
{
    PlotPanels panels;
    panels.range_g = range_g;
    const WindowLayout layout = layout_window(default_window_size, {}, {});
    for (int axis = 0; axis < 3; ++axis)
        panels.panel[axis] = build_panel(window, layout.panel[axis], looks[axis], range_g, panels.line_layers[axis],
                                         panels.off_scale[axis]);
    panels.columns = panels.panel[0]->axisRect()->width();
    const QScreen* screen = window->screen();
    if (screen && screen->refreshRate() > 0)
        panels.frame_ms = std::max(shortest_frame_ms, 1000.0 / screen->refreshRate());
    panels.default_frame_ms = panels.frame_ms;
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
        for (QCustomPlot* plot : panels.panel) {
            plot->xAxis->setRange(range);
            label_x_axis(plot);
        }
        ++panels.full_replots;
    }

    QVector<double> keys;
    if (!windows.by_columns) {
        keys.resize(drawing.count);
        for (SampleNumber i = 0; i < drawing.count; ++i)
            keys[i] = static_cast<double>(drawing.first_x + i);
    }
    const std::vector<double>* values[3] = {&windows.data1, &windows.data2, &windows.data3};
    std::vector<double> column_keys, column_values;
    for (int axis = 0; axis < 3; ++axis) {
        QVector<double> y;
        if (windows.by_columns) {
            column_points(windows.columns, axis, column_keys, column_values);
            keys = QVector<double>(column_keys.begin(), column_keys.end());
            y = QVector<double>(column_values.begin(), column_values.end());
        } else {
            y = QVector<double>(values[axis]->begin(), values[axis]->end());
        }
        // Columns that hold many samples each are runs of whole pixels, drawn
        // as such; a page of about one sample a column is mostly slopes,
        // smoothed as the line through values is.
        panels.panel[axis]->graph(0)->setAntialiased(!windows.by_columns || windows.page < 2 * windows.columns.width);
        set_line_style(panels.panel[axis], axis, windows.by_columns);
        panels.panel[axis]->graph(0)->setData(keys, y, true);
        show_off_scale(panels.panel[axis], panels.off_scale[axis], keys, y);
        if (moved)
            panels.panel[axis]->replot(QCustomPlot::rpQueuedRefresh);
        else
            panels.line_layers[axis]->replot();
    }
    panels.unpainted = true;
}

void show_lines(PlotPanels& panels, double lower, double upper, const std::vector<double> keys[3],
                const std::vector<double> values[3], bool smooth)
{
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = panels.panel[axis];
        const QVector<double> k(keys[axis].begin(), keys[axis].end());
        const QVector<double> v(values[axis].begin(), values[axis].end());
        if (plot->xAxis->range() != QCPRange(lower, upper)) {
            plot->xAxis->setRange(lower, upper);
            label_x_axis(plot);
        }
        plot->graph(0)->setAntialiased(smooth);
        set_line_style(plot, axis, !smooth);
        plot->graph(0)->setData(k, v, true);
        show_off_scale(plot, panels.off_scale[axis], k, v);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void note_drawing(PlotPanels& panels, const Drawing& drawing)
{
    panels.latest = drawing;
    panels.undrawn = true;
    panels.unpainted = true;
}

void paint_when_due(PlotPanels& panels, const SampleWindows& windows, double now_ms)
{
    if (panels.held || panels.hidden || !panels.unpainted || now_ms - panels.last_frame_ms < panels.frame_ms)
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

void hold_picture(PlotPanels& panels, bool held)
{
    panels.held = held;
    if (!held)
        draw_newest_again(panels);
}

void draw_newest_again(PlotPanels& panels)
{
    if (panels.latest.count > 0) {
        panels.undrawn = true;
        panels.unpainted = true;
    }
}

void label_x_axis(QCustomPlot* plot)
{
    const QCPRange range = plot->xAxis->range();
    set_x_ticks(plot, number_ticks(range.lower, range.upper, plot->axisRect()->width(), x_label_char_px(plot)));
}

void set_x_ticks(QCustomPlot* plot, const std::vector<AxisTick>& ticks)
{
    const QSharedPointer<QCPAxisTickerText> ticker = plot->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    if (!ticker)
        return;
    // The panel's edge, or what stands right of the plot area (a colour
    // scale), ends the room a label may take: one that would run past it
    // is left off its tick.
    double room = plot->width();
    const QRect area = plot->axisRect()->rect();
    for (int i = 0; i < plot->plotLayout()->elementCount(); ++i) {
        const QCPLayoutElement* element = plot->plotLayout()->elementAt(i);
        if (element && element != plot->axisRect() && element->visible() && element->outerRect().left() >= area.right())
            room = std::min(room, double(element->outerRect().left()));
    }
    const QFontMetricsF metrics(plot->xAxis->tickLabelFont());
    QVector<double> at;
    QVector<QString> labels;
    for (const AxisTick& tick : ticks) {
        const QString label = QString::fromStdString(tick.label);
        const bool fits = plot->xAxis->coordToPixel(tick.at) + metrics.horizontalAdvance(label) / 2 <= room - 2;
        at << tick.at;
        labels << (fits ? label : QString());
    }
    ticker->setTicks(at, labels);
}

double x_label_char_px(QCustomPlot* plot)
{
    return QFontMetricsF(plot->xAxis->tickLabelFont()).horizontalAdvance(QLatin1Char('0'));
}

void place_panel(QCustomPlot* plot, const Rect& place)
{
    plot->setGeometry(place.left, place.top, place.width, place.height);
    plot->setViewport(plot->rect());
    plot->replot(QCustomPlot::rpQueuedReplot);
    plot->plotLayout()->update(QCPLayoutElement::upPreparation);
    plot->plotLayout()->update(QCPLayoutElement::upMargins);
    plot->plotLayout()->update(QCPLayoutElement::upLayout);
}

namespace {

void place_time_view(Views& views, const Rect (&panel)[3])
{
    PlotPanels& panels = views.time;
    for (int axis = 0; axis < 3; ++axis) {
        place_panel(panels.panel[axis], panel[axis]);
        label_x_axis(panels.panel[axis]);
    }
    panels.columns = panels.panel[0]->axisRect()->width();
    // Larger panels cost more a frame: they come a little less often.
    panels.frame_ms = frame_ms_for(panels.default_frame_ms, panel[0]);
    draw_newest_again(panels);
}

// Hidden, it draws nothing; shown again, its newest page.
void show_time_view(Views& views, bool shown)
{
    views.time.hidden = !shown;
    if (shown)
        draw_newest_again(views.time);
}

double time_view_due_ms(const Views& views, const LiveFeed&)
{
    const PlotPanels& panels = views.time;
    return panels.unpainted && !panels.held && !panels.hidden ? panels.last_frame_ms + panels.frame_ms : never_due;
}

}

// The live page is painted by the tick itself (plot_data's paint_when_due),
// so the row draws nothing more; the status says nothing more of it.
const ViewRow time_view_row = {
    "time", "time view", [](Views& views, QWidget* window, double range_g) { views.time = build_plot_panels(window, range_g); },
    [](Views& views) -> QCustomPlot* const* { return views.time.panel; }, place_time_view, show_time_view,
    time_view_due_ms, [](Views&, LiveFeed&, double) {},
    [](const Views&, const LiveFeed&) { return std::string(); },
};
