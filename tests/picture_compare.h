#pragma once

// Pictures of the panels against pictures drawn from every sample.

#include "display/panels/plot_panels.h"

#include <QRgb>
#include <QString>
#include <QVector>

#include <memory>

class QCustomPlot;
class QWidget;

// By which channel stands out, since anti-aliasing blends lines with white.
bool is_red(QRgb c);
bool is_blue(QRgb c);
bool is_green(QRgb c);

// A second window whose panels draw what a test gives them, as the library
// draws it: the line through every point, nothing reduced.
struct ReferencePanels {
    std::unique_ptr<QWidget> window;
    PlotPanels panels;
};

// Built and shown; null window if it never showed.
ReferencePanels make_reference_panels();

void draw_every_point(ReferencePanels& reference, double x_lower, double x_upper, const QVector<double>& keys,
                      const QVector<double> values[3]);

// Whether the line of each of the three panels looks as the reference's
// line, give or take a pixel each way: each column's extent within the
// other's around it, and no gap where the other has a line. The marks of
// values off the scale are left out (hidden on both), and the lines compared
// solid: Y's dashes would fall in other places along a line through other
// points. Says the first difference.
bool lines_look_alike(PlotPanels& drawn, ReferencePanels& reference);
