#include "picture_compare.h"

#include "display/panels/main_window.h"

#include <qcustomplot.h>

#include <QtTest>

#include <algorithm>
#include <climits>

bool is_red(QRgb c) { return qRed(c) - std::max(qGreen(c), qBlue(c)) > 60; }
bool is_blue(QRgb c) { return qBlue(c) - std::max(qRed(c), qGreen(c)) > 60; }
bool is_green(QRgb c) { return qGreen(c) - std::max(qRed(c), qBlue(c)) > 40; }

ReferencePanels make_reference_panels()
{
    ReferencePanels reference;
    reference.window.reset(create_main_window());
    reference.panels = build_plot_panels(reference.window.get());
    reference.window->show();
    if (!QTest::qWaitForWindowExposed(reference.window.get()))
        reference.window.reset();
    return reference;
}

void draw_every_point(ReferencePanels& reference, double x_lower, double x_upper, const QVector<double>& keys,
                      const QVector<double> values[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = reference.panels.panel[axis];
        plot->graph(0)->setAdaptiveSampling(true);  // as the library comes
        plot->xAxis->setRange(x_lower, x_upper);
        label_x_axis(plot);
        plot->graph(0)->setData(keys, values[axis], true);
        plot->replot(QCustomPlot::rpImmediateRefresh);
    }
}

namespace {

// The rows of each pixel column of the plot's area in which the colour shows:
// the topmost and the bottommost, or -1 for a column without it.
struct Extent {
    int top = -1;
    int bottom = -1;
};

QVector<Extent> line_extents(QCustomPlot* plot, bool (*colour)(QRgb))
{
    const QImage image = plot->grab().toImage();
    const QRect area = plot->axisRect()->rect();
    QVector<Extent> extents;
    for (int x = area.left(); x <= area.right(); ++x) {
        Extent extent;
        // A line off the scale is cut at the area's edge, a smoothed one a
        // row or two further than one drawn without, and the x axis's ticks
        // stand over the bottom rows, hiding a line in one column and not in
        // its smoothed neighbour: those rows are left out (the marks tell
        // where a value left the scale).
        for (int y = area.top() + 2; y <= area.bottom() - 6; ++y) {
            if (!colour(image.pixel(x, y)))
                continue;
            if (extent.top < 0)
                extent.top = y;
            extent.bottom = y;
        }
        extents.append(extent);
    }
    return extents;
}

// Whether each column of one picture's line lies within the other's, give or
// take a pixel each way (a column is drawn down one line of pixels, where the
// line through its samples spreads across them), and the other has a line in
// every column this one has between two it has.
bool reaches_within_a_pixel(const QVector<Extent>& one, const QVector<Extent>& other, const QString& what)
{
    // The axes lie over the edge columns, and the y axis's ticks over the
    // line's pixels next to them.
    for (int c = 6; c < one.size() - 2; ++c) {
        if (one[c].top < 0)
            continue;
        if (other[c].top < 0 && other[c - 1].top >= 0 && other[c + 1].top >= 0) {
            qWarning("%s at column %d: rows %d to %d, against nothing", qPrintable(what), c, one[c].top, one[c].bottom);
            return false;
        }
        int top = INT_MAX;
        int bottom = -1;
        for (int n = c - 1; n <= c + 1; ++n) {
            if (other[n].top < 0)
                continue;
            top = std::min(top, other[n].top);
            bottom = std::max(bottom, other[n].bottom);
        }
        if (one[c].top < top - 1 || one[c].bottom > bottom + 1) {
            qWarning("%s at column %d: rows %d to %d, against %d to %d", qPrintable(what), c, one[c].top,
                     one[c].bottom, top, bottom);
            return false;
        }
    }
    return true;
}

}

bool lines_look_alike(PlotPanels& drawn, ReferencePanels& reference)
{
    bool (*colours[3])(QRgb) = {is_red, is_blue, is_green};
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = drawn.panel[axis];
        QCustomPlot* every = reference.panels.panel[axis];
        for (QCustomPlot* both : {plot, every}) {
            both->graph(1)->setVisible(false);
            both->graph(2)->setVisible(false);
            QPen pen = both->graph(0)->pen();
            pen.setStyle(Qt::SolidLine);
            both->graph(0)->setPen(pen);
            both->replot(QCustomPlot::rpImmediateRefresh);
        }
        if (qEnvironmentVariableIsSet("SAVE_PICTURE")) {
            const QString to = qEnvironmentVariable("SAVE_PICTURE");
            plot->grab().save(QString("%1-drawn-%2.png").arg(to).arg(axis));
            every->grab().save(QString("%1-every-sample-%2.png").arg(to).arg(axis));
        }
        const QVector<Extent> mine = line_extents(plot, colours[axis]);
        const QVector<Extent> theirs = line_extents(every, colours[axis]);
        if (mine.size() != theirs.size()) {
            qWarning("panel %d: the plots' areas differ", axis);
            return false;
        }
        if (!reaches_within_a_pixel(mine, theirs, QString("panel %1: drawn past every sample").arg(axis))
            || !reaches_within_a_pixel(theirs, mine, QString("panel %1: a sample not drawn").arg(axis)))
            return false;
    }
    return true;
}
