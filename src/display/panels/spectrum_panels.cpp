/*
 * Turns each axis's spectral densities into a trace and a dashed noise line on its own plot, and
 * decides when the live picture is redrawn. A live frame starts in draw_spectrum_view, which
 * gathers three densities and passes them to show_densities; that reduces them to pixel columns,
 * fits the decades and queues a replot. The SpectrumPanels struct carries plots, graphs, message
 * items and decades from one frame to the next, and its plot pointers are null until
 * build_spectrum_panels has run. The row at the end hands these functions to the code that
 * switches views.
 */
#include "display/panels/spectrum_panels.h"

#include "analysis/spectrum_figures.h"
#include "analysis/live_spectrum.h"
#include "display/panels/plot_panels.h"
#include "display/panels/views.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

struct SpectrumLook {
    const char* title;
    QColor colour;
};

const SpectrumLook looks[3] = {
    {"X acceleration spectral density (g/\u221aHz) vs frequency (Hz)", QColor("red")},
    {"Y acceleration spectral density (g/\u221aHz) vs frequency (Hz)", QColor(0, 0, 255)},
    {"Z acceleration spectral density (g/\u221aHz) vs frequency (Hz)", QColor("green")},
};

// Every decade of the y axis labelled, however many it spans: a log
// ticker of its own would leave some out.
void label_each_decade(QCPAxis* axis, int low, int high)
{
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    for (int decade = low; decade <= high; ++decade)
        ticker->addTick(std::pow(10.0, decade), QString("1e%1").arg(decade));
    // Sub-ticks are spaced evenly between two labelled ticks, so eight of them cut a decade into
    // nine equal steps: between 0.001 and 0.01 they stand at 0.002, 0.003 and on to 0.009.
    ticker->setSubTickCount(8);
    axis->setTicker(ticker);
}

QCustomPlot* build_panel(QWidget* window, const Rect& place, const SpectrumLook& look, QCPGraph*& density,
                         QCPGraph*& noise)
{
    QCustomPlot* plot = make_panel(window, place, look.title, 0.85);
    plot->xAxis->setLabel("frequency (Hz)");
    plot->yAxis->setLabel("spectral density (g/\u221aHz)");
    plot->yAxis->setScaleType(QCPAxis::stLogarithmic);
    plot->yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    plot->yAxis->setNumberFormat("eb");
    plot->yAxis->setNumberPrecision(0);
    plot->yAxis->setRange(1e-6, 1);
    plot->xAxis->grid()->setVisible(true);
    plot->yAxis->grid()->setVisible(true);
    // The frequency axis's last label stands at the right edge: room for
    // its half, so it is not cut off at the panel's.
    QMargins least = plot->axisRect()->minimumMargins();
    // Half of a five-digit label, rounded up, plus two pixels: a label 35 pixels wide gives 18 + 2
    // = 20.
    least.setRight(int(std::ceil(QFontMetricsF(plot->xAxis->tickLabelFont()).horizontalAdvance("00000") / 2)) + 2);
    plot->axisRect()->setMinimumMargins(least);
    noise = plot->addGraph();
    noise->setPen(QPen(QColor(150, 150, 150), 1.5, Qt::DashLine));
    density = plot->addGraph();
    density->setPen(QPen(look.colour));
    // The points arrive already reduced to the panel's pixel columns, so the plot is kept from
    // thinning them a second time.
    density->setAdaptiveSampling(false);
    // The sensor's noise drawn over the trace: where the spectrum lies on
    // it (a quiet axis), its dashes still show.
    plot->addLayer("over_trace", plot->layer("main"), QCustomPlot::limAbove);
    noise->setLayer("over_trace");
    plot->hide();
    return plot;
}

// The frequency axis from the lowest frequency shown to half the rate.
void set_frequency_axis(QCustomPlot* plot, bool log_frequency, double lowest_hz, double highest_hz)
{
    QCPAxis* axis = plot->xAxis;
    const QCPAxis::ScaleType type = log_frequency ? QCPAxis::stLogarithmic : QCPAxis::stLinear;
    // The ticker has to change along with the scale type, as a linear one places its ticks badly
    // on a logarithmic axis; while the type stays the same, only the range is set.
    if (axis->scaleType() != type) {
        axis->setScaleType(type);
        if (log_frequency)
            axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
        else
            axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    }
    axis->setRange(log_frequency ? lowest_hz : 0.0, highest_hz);
}

}

void show_spectrum_message(SpectrumPanels& spectrum, const std::string& text)
{
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = spectrum.panel[axis];
        // The item is made on first use and then reused; the plot it is created on owns it, so
        // nothing here deletes it.
        if (!spectrum.message[axis]) {
            auto* message = new QCPItemText(plot);
            message->position->setType(QCPItemPosition::ptAxisRectRatio);
            message->position->setCoords(0.5, 0.5);
            message->setPositionAlignment(Qt::AlignCenter);
            message->setTextAlignment(Qt::AlignCenter);
            message->setClipToAxisRect(false);
            spectrum.message[axis] = message;
        }
        // Wrapped to the panel's width, so the whole of it shows.
        const QFontMetrics metrics(spectrum.message[axis]->font());
        const int width = std::max(plot->axisRect()->width(), 40);
        QString lines, line;
        for (const QString& word : QString::fromStdString(text).split(' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            // A line is broken only when it already holds a word, so a word wider than the panel
            // gets a line to itself with no blank one before it.
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines += line + '\n';
                line = word;
            } else {
                line = longer;
            }
        }
        lines += line;
        spectrum.message[axis]->setText(lines);
        spectrum.message[axis]->setVisible(!text.empty());
        for (QCPAxis* axis_of : {plot->xAxis, plot->yAxis})
            axis_of->setVisible(text.empty());
        plot->xAxis->grid()->setVisible(text.empty());
        plot->yAxis->grid()->setVisible(text.empty());
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

SpectrumPanels build_spectrum_panels(QWidget* window)
{
    SpectrumPanels spectrum;
    const WindowLayout layout = layout_window(default_window_size, {}, {});
    for (int axis = 0; axis < 3; ++axis)
        spectrum.panel[axis] = build_panel(window, layout.panel[axis], looks[axis], spectrum.density[axis],
                                           spectrum.noise[axis]);
    // The margins a panel's labels take, at the widest labels it shows.
    spectrum.panel[0]->yAxis->setRange(1e-12, 1e3);
    // Replotting now lays the axes out, so the width read next already has these wide labels taken
    // off; show_densities sets the real range later.
    spectrum.panel[0]->replot();
    spectrum.columns = spectrum.panel[0]->axisRect()->width();
    return spectrum;
}

void show_densities(SpectrumPanels& spectrum, const std::vector<double> density[3], double rate_hz,
                    bool log_frequency)
{
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = spectrum.panel[axis];
        const std::vector<double>& d = density[axis];
        // Two bins are the least that give a bin width, as the division below is by the size less
        // one. Decades and axis ranges stay as they were.
        if (d.size() < 2 || rate_hz <= 0) {
            spectrum.density[axis]->data()->clear();
            spectrum.noise[axis]->data()->clear();
            plot->replot(QCustomPlot::rpQueuedReplot);
            continue;
        }
        const int columns = std::max(plot->axisRect()->width(), 1);
        const SpectrumPoints points = spectrum_columns(d, rate_hz, columns, log_frequency);
        std::vector<double> seen = points.amplitude;
        seen.push_back(sensor_noise_g);
        widen_decades(spectrum.decades[axis], seen);
        const double bottom = std::pow(10.0, spectrum.decades[axis].low);
        QVector<double> keys(points.hz.begin(), points.hz.end()), values;
        values.reserve(keys.size());
        // A zero amplitude has no logarithm, so values are held at three decades under the axis or
        // higher: with a bottom of 1e-6, at 1e-9.
        for (double a : points.amplitude)
            values << std::max(a, bottom * 1e-3);  // below the axis, not off a logarithm
        spectrum.density[axis]->setData(keys, values, true);
        // The width of a bin: 501 densities at 1000 samples a second span 0 to 500 Hz, so 500 /
        // 500 = 1 Hz.
        const double lowest_hz = rate_hz / 2 / double(d.size() - 1);
        const double noise_from = log_frequency ? lowest_hz : 0.0;
        spectrum.noise[axis]->setData({noise_from, rate_hz / 4}, {sensor_noise_g, sensor_noise_g}, true);
        set_frequency_axis(plot, log_frequency, lowest_hz, rate_hz / 2);
        plot->yAxis->setRange(bottom, std::pow(10.0, spectrum.decades[axis].high));
        label_each_decade(plot->yAxis, spectrum.decades[axis].low, spectrum.decades[axis].high);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

namespace {

void place_spectrum_view(Views& views, const Rect (&panel)[3])
{
    for (int axis = 0; axis < 3; ++axis)
        place_panel(views.spectrum.panel[axis], panel[axis]);
    views.spectrum.columns = views.spectrum.panel[0]->axisRect()->width();
}

// Live: when a segment came or went, at most once a frame, and not while
// the picture is held.
double spectrum_view_due_ms(const Views& views, const LiveFeed& feed)
{
    // last_frame_ms starts at -1e300, so the first change is due at once; after a frame at 1000 ms
    // with 16 ms frames, the next is due at 1016.
    return feed.spectrum.changed && !views.time.held ? views.spectrum.last_frame_ms + views.time.frame_ms : never_due;
}

void draw_spectrum_view(Views& views, LiveFeed& feed, double now_ms)
{
    // Returning here leaves the changed flag as it is, so a pending change is drawn on a later
    // call.
    if (now_ms < spectrum_view_due_ms(views, feed))
        return;
    LiveSpectrum& live = feed.spectrum;
    // The message is put on all three panels together, so the first one's stands for the rest.
    if (live.segments > 0 && views.spectrum.message[0] && views.spectrum.message[0]->visible())
        show_spectrum_message(views.spectrum, "");
    std::vector<double> density[3];
    for (int axis = 0; axis < 3; ++axis)
        density[axis] = live_density(live, axis);
    show_densities(views.spectrum, density, live_rate(live), views.log_frequency);
    live.changed = false;
    views.spectrum.last_frame_ms = now_ms;
    ++views.spectrum.frames;
}

}

// The entries follow the order of ViewRow's members, and the lambdas capture nothing so that they
// convert to plain function pointers.
const ViewRow spectrum_view_row = {
    "spectrum", "each axis's spectrum", [](Views& views, QWidget* window, double) { views.spectrum = build_spectrum_panels(window); },
    [](Views& views) -> QCustomPlot* const* { return views.spectrum.panel; }, place_spectrum_view,
    [](Views&, bool) {}, spectrum_view_due_ms, draw_spectrum_view,
    [](const Views& views, const LiveFeed& feed) { return live_spectrum_text(feed.spectrum, views.log_frequency); },
};
