#include "display/panels/spectrogram_panels.h"

#include "analysis/spectrum_figures.h"
#include "display/axis_ticks.h"
#include "display/panels/plot_panels.h"
#include "analysis/live_spectrum.h"
#include "analysis/spectrogram_grid.h"
#include "display/panels/views.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {


// Viridis, by its anchors: lightness rises evenly from dark violet to light
// yellow, so it reads in grey and for most colour blindness.
QCPColorGradient perceptual()
{
    QCPColorGradient gradient;
    gradient.clearColorStops();
    const char* const stops[] = {"#440154", "#482878", "#3e4a89", "#31688e", "#26828e",
                                 "#1f9e89", "#35b779", "#6dcd59", "#b4de2c", "#fde725"};
    for (int i = 0; i < 10; ++i)
        gradient.setColorStopAt(i / 9.0, QColor(stops[i]));
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    return gradient;
}

// Frequency labels up the side, at rows: round steps on a linear axis,
// decades (and their halves where there is room) on a logarithmic one.
void label_frequencies(QCustomPlot* plot, const SpectrogramGrid& grid)
{
    const double top = grid.rate_hz / 2, bottom = grid.rate_hz / grid.segment;
    const int fit = std::max(2, grid.rows / 28);
    QVector<double> at;
    QVector<QString> labels;
    auto add = [&](double hz) {
        const double row = grid.log_frequency ? grid.rows * std::log(hz / bottom) / std::log(top / bottom)
                                              : grid.rows * hz / top;
        if (row < 0 || row > grid.rows)
            return;
        at << row;
        labels << QString::number(hz, 'g', 6);
    };
    if (grid.log_frequency) {
        for (double decade = std::pow(10.0, std::floor(std::log10(bottom))); decade <= top; decade *= 10) {
            add(decade);
            if (std::log10(top / bottom) < fit / 2.0)
                add(decade * 3);
        }
    } else {
        double step = 1;
        for (const double power : {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0}) {
            for (const double m : {1.0, 2.0, 5.0}) {
                step = m * power;
                if (top / step <= fit)
                    break;
            }
            if (top / step <= fit)
                break;
        }
        for (double hz = 0; hz <= top + 1e-9; hz += step)
            add(hz);
    }
    const QSharedPointer<QCPAxisTickerText> ticker = plot->yAxis->ticker().dynamicCast<QCPAxisTickerText>();
    if (ticker)
        ticker->setTicks(at, labels);
}

}

double noise_floor_db()
{
    return std::floor(10 * std::log10(sensor_noise_g * sensor_noise_g));
}

void label_spectrogram_across(SpectrogramPanels& spectrogram, const std::string& across)
{
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = spectrogram.panel[axis];
        plot->xAxis->setLabel(QString::fromStdString(across));
        if (auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0)))
            title->setText(QString("%1 spectrogram: frequency (Hz) vs %2").arg("XYZ"[axis]).arg(QString::fromStdString(across)));
    }
}

SpectrogramPanels build_spectrogram_panels(QWidget* window)
{
    SpectrogramPanels spectrogram;
    const WindowLayout layout = layout_window(default_window_size, {}, {});
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = make_panel(window, layout.panel[axis], "", 0.85);
        plot->yAxis->setLabel("frequency (Hz)");
        for (QCPAxis* axis_of : {plot->xAxis, plot->yAxis}) {
            QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
            ticker->setSubTickCount(0);
            axis_of->setTicker(ticker);
        }
        auto* map = new QCPColorMap(plot->xAxis, plot->yAxis);
        // No cell drawn before data: the map's own cells are zeros, which the
        // scale would show in its top colour.
        map->data()->fill(std::nan(""));
        map->setGradient(perceptual());
        map->setInterpolate(false);
        auto* scale = new QCPColorScale(plot);
        scale->setType(QCPAxis::atRight);
        scale->setBarWidth(8);
        scale->axis()->setLabel("dB re 1 g\u00b2/Hz");
        scale->axis()->setTickLabelFont(plot->xAxis->tickLabelFont());
        plot->plotLayout()->addElement(1, 1, scale);
        map->setColorScale(scale);
        scale->setGradient(perceptual());  // the scale's gradient is the map's from now on
        spectrogram.panel[axis] = plot;
        spectrogram.map[axis] = map;
        spectrogram.scale[axis] = scale;
        plot->hide();
    }
    spectrogram.low_db = noise_floor_db();
    spectrogram.high_db = spectrogram.low_db + 10;
    for (QCPColorScale* scale : spectrogram.scale)
        scale->setDataRange(QCPRange(-100, -10));  // the widest labels, for the margins
    QCustomPlot* first = spectrogram.panel[0];
    first->replot();
    spectrogram.columns = first->axisRect()->width();
    spectrogram.rows = first->axisRect()->height();
    label_spectrogram_across(spectrogram, "sample");
    return spectrogram;
}

void set_spectrogram_scale(SpectrogramPanels& spectrogram, double largest)
{
    if (!(largest > 0))
        return;
    const double high = std::ceil(10 * std::log10(largest));
    spectrogram.high_db = spectrogram.scale_set ? std::max(spectrogram.high_db, high) : std::max(high, spectrogram.low_db + 1);
    spectrogram.scale_set = true;
}

void show_grid(SpectrogramPanels& spectrogram, const SpectrogramGrid& grid)
{
    // The scale is fixed for the run: it only ever widens to take in a
    // larger value, so a colour means the same at every zoom.
    set_spectrogram_scale(spectrogram, grid.largest);
    for (int axis = 0; axis < 3; ++axis) {
        QCPColorMapData* data = spectrogram.map[axis]->data();
        data->setSize(grid.columns, grid.rows);
        // The data's range is of its cells' middles.
        const double half_column = (grid.upper - grid.lower) / grid.columns / 2;
        data->setRange(QCPRange(grid.lower + half_column, grid.upper - half_column), QCPRange(0.5, grid.rows - 0.5));
        const std::vector<double>& cells = grid.cells[axis];
        for (int r = 0; r < grid.rows; ++r)
            for (int c = 0; c < grid.columns; ++c) {
                const double cell = cells[std::size_t(r) * std::size_t(grid.columns) + std::size_t(c)];
                data->setCell(c, r, cell > 0 ? 10 * std::log10(cell) : std::nan(""));
            }
        spectrogram.map[axis]->setDataRange(QCPRange(spectrogram.low_db, spectrogram.high_db));
        spectrogram.panel[axis]->yAxis->setRange(0, grid.rows);
        label_frequencies(spectrogram.panel[axis], grid);
        spectrogram.panel[axis]->replot(QCustomPlot::rpQueuedReplot);
    }
}

void show_spectrogram_range(SpectrogramPanels& spectrogram, double lower, double upper)
{
    for (QCustomPlot* plot : spectrogram.panel) {
        plot->xAxis->setRange(lower, upper);
        label_x_axis(plot);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

namespace {

// A grid made for the old size is drawn stretched to the new one until the
// next is made.
void place_spectrogram_view(Views& views, const Rect (&panel)[3])
{
    SpectrogramPanels& spectrogram = views.spectrogram;
    for (int axis = 0; axis < 3; ++axis)
        place_panel(spectrogram.panel[axis], panel[axis]);
    spectrogram.columns = spectrogram.panel[0]->axisRect()->width();
    spectrogram.rows = spectrogram.panel[0]->axisRect()->height();
}

// Live: the last seconds' grid, the newest at the right, when a segment
// came, at most once a frame, and not while the picture is held.
double spectrogram_view_due_ms(const Views& views, const LiveFeed& feed)
{
    return feed.spectrum.grid.changed && !views.time.held ? views.spectrogram.last_frame_ms + views.time.frame_ms
                                                          : never_due;
}

void draw_spectrogram_view(Views& views, LiveFeed& feed, double now_ms)
{
    if (now_ms < spectrogram_view_due_ms(views, feed))
        return;
    LiveSpectrum& live = feed.spectrum;
    show_grid(views.spectrogram, live_grid_picture(live.grid, live_rate(live)));
    show_spectrogram_range(views.spectrogram, -live.average_s, 0);
    live.grid.changed = false;
    views.spectrogram.last_frame_ms = now_ms;
    ++views.spectrogram.frames;
}

std::string spectrogram_view_text(const Views& views, const LiveFeed& feed)
{
    return live_spectrogram_text(feed.spectrum, views.log_frequency, views.spectrogram.low_db,
                                 views.spectrogram.high_db);
}

}

const ViewRow spectrogram_view_row = {
    "spectrogram", "spectrogram",
    [](Views& views, QWidget* window, double) { views.spectrogram = build_spectrogram_panels(window); },
    [](Views& views) -> QCustomPlot* const* { return views.spectrogram.panel; }, place_spectrogram_view,
    [](Views&, bool) {}, spectrogram_view_due_ms, draw_spectrogram_view, spectrogram_view_text,
};
