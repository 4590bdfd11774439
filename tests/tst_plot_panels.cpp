// The three panels in the window, their updates and what they look like.
#include "display/axis_ticks.h"
#include "display/panels/plot_panels.h"
#include "display/panels/main_window.h"
#include "picture_compare.h"

#include <qcustomplot.h>

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Columns along a horizontal line at `value` in which the line's colour shows
// (within a pixel above or below, for anti-aliasing).
QVector<bool> line_columns(const QImage& image, QCustomPlot* plot, double value, bool (*colour)(QRgb))
{
    const QPoint origin = plot->pos();
    const int row = origin.y() + int(plot->yAxis->coordToPixel(value));
    const int left = origin.x() + plot->axisRect()->left() + 2;
    const int right = origin.x() + plot->axisRect()->right() - 2;
    QVector<bool> columns;
    for (int x = left; x < right; ++x) {
        bool hit = false;
        for (int dy = -1; dy <= 1; ++dy)
            hit = hit || colour(image.pixel(x, row + dy));
        columns.append(hit);
    }
    return columns;
}

}

class TestPlotPanels : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window;
    PlotPanels panels;
    SampleWindows windows;
    double clock_ms = 0;  // the ticks' clock, moved by hand
    int paints = 0;       // paint events the X panel received

    // One sample as a tick takes it, 1 ms after the last.
    void take(const Sample& sample)
    {
        note_drawing(panels, add_sample(windows, sample));
        clock_ms += 1;
        paint_when_due(panels, windows, clock_ms);
    }
    // A frame later (and a millisecond, so rounding never leaves the frame
    // just short of due): what was taken is drawn and may be painted.
    void frame_passes()
    {
        clock_ms += panels.frame_ms + 1;
        paint_when_due(panels, windows, clock_ms);
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == panels.panel[0] && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private slots:
    void init();
    void cleanup();
    void built_where_and_as_they_should_be();
    void first_sample_is_one_point_at_zero();
    void page_shows_from_the_102nd_sample();
    void values_past_2_g_leave_the_y_range_alone();
    void panels_keep_their_place_when_the_window_is_resized();
    void picture_shows_background_and_the_three_lines();
    void drawing_only_the_line_equals_a_full_redraw_data();
    void drawing_only_the_line_equals_a_full_redraw();
    void painted_at_most_once_a_frame_and_always_the_newest();
    void drawn_once_a_frame_equals_drawn_sample_by_sample();
    void off_scale_values_are_marked_at_the_edge_they_passed();
    void nothing_off_scale_looks_as_without_marks();
    void a_wider_y_range_moves_the_edges_and_the_marks();
    void a_page_of_100_is_the_line_through_its_window_data();
    void a_page_of_100_is_the_line_through_its_window();
    void a_long_page_looks_as_a_line_through_every_sample_data();
    void a_long_page_looks_as_a_line_through_every_sample();
    void x_axis_labels_data();
    void x_axis_labels();
    void the_panels_label_what_they_show();
    void the_y_line_is_solid_where_drawn_by_columns();
    void a_spike_in_the_first_column_shows();
};

void TestPlotPanels::init()
{
    window.reset(create_main_window());
    panels = build_plot_panels(window.get());
    windows = SampleWindows{};
    clock_ms = 0;
    paints = 0;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    panels.panel[0]->installEventFilter(this);
}

void TestPlotPanels::cleanup()
{
    window.reset();
}

void TestPlotPanels::built_where_and_as_they_should_be()
{
    QCOMPARE(window->windowTitle(), "Real time plot from ADXL357");
    QCOMPARE(window->size(), QSize(900, 600));
    const QRect places[3] = {{10, 10, 400, 220}, {10, 240, 400, 220}, {440, 10, 400, 220}};
    const char* titles[3] = {"X Acceleration (g) vs Time", "Y Acceleration (g) vs Time", "Z Acceleration (g) vs Time"};
    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = panels.panel[axis];
        QCOMPARE(plot->parentWidget(), window.get());
        QCOMPARE(plot->geometry(), places[axis]);
        auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
        QVERIFY(title);
        QCOMPARE(title->text(), titles[axis]);
        QCOMPARE(plot->xAxis->label(), "Time");
        QCOMPARE(plot->yAxis->label(), "Acceleration");
        QCOMPARE(plot->yAxis->range(), QCPRange(-2, 2));
        QVERIFY(!plot->xAxis->grid()->visible());
        QVERIFY(!plot->yAxis->grid()->visible());
        // The line, and the marks of values off the y range above and below it.
        QCOMPARE(plot->graphCount(), 3);
        QCOMPARE(plot->graph(0)->dataCount(), 0);
        QCOMPARE(plot->graph(1)->dataCount(), 0);
        QCOMPARE(plot->graph(2)->dataCount(), 0);
        QCOMPARE(plot->graph(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
        QVERIFY(!plot->legend || !plot->legend->visible());
    }
    QCOMPARE(panels.panel[0]->graph(0)->pen().color(), QColor("red"));
    QCOMPARE(panels.panel[0]->graph(0)->pen().style(), Qt::SolidLine);
    QCOMPARE(panels.panel[1]->graph(0)->pen().color(), QColor(Qt::blue));
    QCOMPARE(panels.panel[1]->graph(0)->pen().style(), Qt::DashLine);
    QCOMPARE(panels.panel[2]->graph(0)->pen().color(), QColor("green"));
    QCOMPARE(panels.panel[2]->graph(0)->pen().style(), Qt::SolidLine);
}

void TestPlotPanels::first_sample_is_one_point_at_zero()
{
    take(Sample{0.5, -0.5, 1.0});
    const double y[3] = {0.5, -0.5, 1.0};
    for (int axis = 0; axis < 3; ++axis) {
        QCPGraph* line = panels.panel[axis]->graph(0);
        QCOMPARE(line->dataCount(), 1);
        QCOMPARE(line->data()->at(0)->key, 0.0);
        QCOMPARE(line->data()->at(0)->value, y[axis]);
        QCOMPARE(panels.panel[axis]->xAxis->range(), QCPRange(0, 100));
    }
}

void TestPlotPanels::page_shows_from_the_102nd_sample()
{
    for (int k = 1; k <= 101; ++k)
        take(Sample{0, 0, double(k) / 100});
    frame_passes();
    QCOMPARE(panels.panel[2]->xAxis->range(), QCPRange(0, 100));
    take(Sample{0, 0, 1.02});
    frame_passes();
    for (QCustomPlot* plot : panels.panel) {
        QCOMPARE(plot->xAxis->range(), QCPRange(100, 200));
        QCOMPARE(plot->graph(0)->dataCount(), 100);
        QCOMPARE(plot->graph(0)->data()->at(0)->key, 2.0);
        QCOMPARE(plot->graph(0)->data()->at(99)->key, 101.0);
    }
    QCOMPARE(panels.panel[2]->graph(0)->data()->at(99)->value, 1.02);
}

void TestPlotPanels::values_past_2_g_leave_the_y_range_alone()
{
    take(Sample{5.0, -7.5, 2.5});
    for (QCustomPlot* plot : panels.panel)
        QCOMPARE(plot->yAxis->range(), QCPRange(-2, 2));
}

// At 400 x 300 only part of the X panel showed and neither button could be
// reached; larger, the window was empty green. It keeps its size now.
void TestPlotPanels::panels_keep_their_place_when_the_window_is_resized()
{
    QCOMPARE(window->minimumSize(), QSize(900, 600));
    QCOMPARE(window->maximumSize(), QSize(900, 600));
    for (const QSize asked : {QSize(1400, 900), QSize(400, 300)}) {
        window->resize(asked);
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), QSize(900, 600));
        QCOMPARE(panels.panel[2]->geometry(), QRect(440, 10, 400, 220));
        QCOMPARE(panels.panel[1]->geometry(), QRect(10, 240, 400, 220));
    }
}

void TestPlotPanels::picture_shows_background_and_the_three_lines()
{
    // Flat lines, so each one lies along a single row of the picture.
    for (int k = 0; k < 60; ++k)
        take(Sample{0.5, 0.0, -0.5});
    frame_passes();
    const QImage image = window->grab().toImage();
    if (qEnvironmentVariableIsSet("SAVE_PICTURE"))
        image.save(qEnvironmentVariable("SAVE_PICTURE"));

    QCOMPARE(QColor(image.pixel(890, 300)), QColor("green"));
    QCOMPARE(QColor(image.pixel(640, 350)), QColor("green"));  // below the Z panel

    const QVector<bool> x_line = line_columns(image, panels.panel[0], 0.5, is_red);
    const QVector<bool> z_line = line_columns(image, panels.panel[2], -0.5, is_green);
    const QVector<bool> y_line = line_columns(image, panels.panel[1], 0.0, is_blue);
    // 60 points over a range of 100: the lines cover the left part of each panel.
    const int drawn = int(x_line.size() * 0.5);
    for (int i = 0; i < drawn; ++i) {
        QVERIFY2(x_line[i], qPrintable(QString("X line missing at column %1").arg(i)));
        QVERIFY2(z_line[i], qPrintable(QString("Z line missing at column %1").arg(i)));
    }
    QVERIFY(!x_line.last());
    int dashes = 0;
    int gaps = 0;
    for (int i = 1; i < drawn; ++i) {
        dashes += y_line[i] && !y_line[i - 1];
        gaps += !y_line[i] && y_line[i - 1];
    }
    QVERIFY2(dashes >= 5 && gaps >= 5, qPrintable(QString("dashes %1, gaps %2").arg(dashes).arg(gaps)));
}

void TestPlotPanels::drawing_only_the_line_equals_a_full_redraw_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("resized");
    QTest::newRow("first sample") << 1 << false;
    QTest::newRow("mid-page") << 57 << false;
    QTest::newRow("page full") << 100 << false;
    QTest::newRow("page moved, not yet shown") << 101 << false;
    QTest::newRow("new page shown") << 102 << false;
    QTest::newRow("well into the second page") << 173 << false;
    QTest::newRow("after the panels were resized") << 150 << true;
}

// What a sample draws when only its line is redrawn is, pixel for pixel,
// what a full redraw of the panel shows in the same state.
void TestPlotPanels::drawing_only_the_line_equals_a_full_redraw()
{
    QFETCH(int, samples);
    QFETCH(bool, resized);
    // A wave that leaves the y range at both ends, through the axes.
    auto wave = [](int k) { return 2.4 * std::sin(k * 0.21); };
    for (int k = 1; k <= samples; ++k)
        take(Sample{wave(k), -wave(k + 7), 0.5 * wave(k + 3)});
    if (resized) {
        for (QCustomPlot* plot : panels.panel)
            plot->resize(460, 250);
        QCoreApplication::processEvents();
        take(Sample{wave(samples + 1), -wave(samples + 8), 0.5 * wave(samples + 4)});
    }
    frame_passes();
    for (QCustomPlot* plot : panels.panel) {
        const QImage drawn = plot->grab().toImage();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const QImage redrawn = plot->grab().toImage();
        QCOMPARE(drawn.size(), resized ? QSize(460, 250) : QSize(400, 220));
        QVERIFY2(drawn == redrawn, qPrintable(plot->objectName()));
    }
    // Titles, labels and axes were drawn again only when the x range moved:
    // at the first sample and when the second page showed.
    QCOMPARE(panels.full_replots, samples >= 102 ? 2L : 1L);
}

// Lines drawn every millisecond: the window paints them at most once per
// screen refresh, and the newest is painted within a frame of the last.
void TestPlotPanels::painted_at_most_once_a_frame_and_always_the_newest()
{
    QCoreApplication::processEvents();
    paints = 0;
    for (int k = 1; k <= 200; ++k) {
        take(Sample{0.01 * k, 0, 0});
        QCoreApplication::processEvents();
    }
    const long frames = long(std::ceil(200 / panels.frame_ms));
    QVERIFY2(panels.frames >= frames - 1 && panels.frames <= frames + 1,
             qPrintable(QString("%1 frames for 200 ms").arg(panels.frames)));
    QCOMPARE(paints, int(panels.frames));
    QVERIFY(panels.unpainted);
    frame_passes();
    QVERIFY(!panels.unpainted);
    QCOMPARE(paints, int(panels.frames));
    // Nothing new: nothing more to paint.
    frame_passes();
    QCOMPARE(paints, int(panels.frames));
}

// Samples taken many to a frame are drawn once, at the frame: the picture
// is, pixel for pixel, the one that drawing each sample in turn leaves.
void TestPlotPanels::drawn_once_a_frame_equals_drawn_sample_by_sample()
{
    std::unique_ptr<QWidget> other(create_main_window());
    PlotPanels each = build_plot_panels(other.get());
    SampleWindows each_windows;
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(other.get()));
    auto wave = [](int k) { return 2.4 * std::sin(k * 0.13); };
    // Across two page changes, in bursts of 37 samples a frame.
    for (int k = 1; k <= 260; ++k) {
        const Sample sample{wave(k), -wave(k + 5), 0.5 * wave(k + 9)};
        note_drawing(panels, add_sample(windows, sample));
        show_sample(each, add_sample(each_windows, sample), each_windows);
        if (k % 37 == 0)
            frame_passes();
    }
    frame_passes();
    QVERIFY(panels.frames < 20);
    for (int axis = 0; axis < 3; ++axis)
        QVERIFY2(panels.panel[axis]->grab().toImage() == each.panel[axis]->grab().toImage(),
                 qPrintable(QString("panel %1").arg(axis)));
}

namespace {

// Pixels of the colour in a box of 9 x 9 around the point of the panel.
int pixels_near(const QImage& image, QCustomPlot* plot, double key, double value, bool (*colour)(QRgb))
{
    const QPoint origin = plot->pos();
    const int cx = origin.x() + int(plot->xAxis->coordToPixel(key));
    const int cy = origin.y() + int(plot->yAxis->coordToPixel(value));
    int hits = 0;
    for (int dx = -4; dx <= 4; ++dx)
        for (int dy = -4; dy <= 4; ++dy)
            hits += colour(image.pixel(cx + dx, cy + dy));
    return hits;
}

QList<double> keys_of(QCPGraph* graph)
{
    QList<double> keys;
    for (int i = 0; i < graph->dataCount(); ++i)
        keys << graph->data()->at(i)->key;
    return keys;
}

}

// Values past the fixed y range used to leave only lines running off the
// panel's edge: a tap on the sensor passed unseen.
void TestPlotPanels::off_scale_values_are_marked_at_the_edge_they_passed()
{
    for (int k = 1; k <= 60; ++k)
        take(Sample{k == 30 ? 5.0 : k == 40 ? -7.5 : 0.5, 0.0, k == 50 ? 2.5 : -0.5});
    frame_passes();
    QCOMPARE(keys_of(panels.off_scale[0][0]), QList<double>{29});
    QCOMPARE(keys_of(panels.off_scale[0][1]), QList<double>{39});
    QCOMPARE(keys_of(panels.off_scale[1][0]), QList<double>{});
    QCOMPARE(keys_of(panels.off_scale[1][1]), QList<double>{});
    QCOMPARE(keys_of(panels.off_scale[2][0]), QList<double>{49});
    QCOMPARE(keys_of(panels.off_scale[2][1]), QList<double>{});
    for (int axis = 0; axis < 3; ++axis)
        QCOMPARE(panels.panel[axis]->yAxis->range(), QCPRange(-2, 2));

    // On screen: a mark in the line's colour just inside the edge passed,
    // and none at a value in range.
    const QImage image = window->grab().toImage();
    QCustomPlot* x = panels.panel[0];
    const double top = x->yAxis->pixelToCoord(x->yAxis->coordToPixel(2) + 5);
    const double bottom = x->yAxis->pixelToCoord(x->yAxis->coordToPixel(-2) - 5);
    QVERIFY(pixels_near(image, x, 29, top, is_red) >= 10);
    QVERIFY(pixels_near(image, x, 39, bottom, is_red) >= 10);
    QCOMPARE(pixels_near(image, x, 10, top, is_red), 0);
    QCOMPARE(pixels_near(image, x, 10, bottom, is_red), 0);
    QVERIFY(pixels_near(image, panels.panel[2], 49, top, is_green) >= 10);

    // The marks move with the page, as the line does.
    for (int k = 61; k <= 160; ++k)
        take(Sample{0.5, k == 130 ? -2.01 : 0.0, -0.5});
    frame_passes();
    QCOMPARE(keys_of(panels.off_scale[0][0]), QList<double>{});
    QCOMPARE(keys_of(panels.off_scale[0][1]), QList<double>{});
    QCOMPARE(keys_of(panels.off_scale[1][1]), QList<double>{129});
    QCOMPARE(panels.panel[1]->xAxis->range(), QCPRange(100, 200));
}

// --y-range 10, the sensor's own range: 5 g is drawn, 12 g marked.
void TestPlotPanels::a_wider_y_range_moves_the_edges_and_the_marks()
{
    window.reset(create_main_window());
    panels = build_plot_panels(window.get(), 10);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (int k = 1; k <= 20; ++k)
        take(Sample{k == 5 ? 5.0 : k == 8 ? 12.0 : 0.5, k == 9 ? -10.5 : 0.0, -0.5});
    frame_passes();
    for (int axis = 0; axis < 3; ++axis)
        QCOMPARE(panels.panel[axis]->yAxis->range(), QCPRange(-10, 10));
    QCOMPARE(keys_of(panels.off_scale[0][0]), QList<double>{7});
    QCOMPARE(keys_of(panels.off_scale[1][1]), QList<double>{8});
    QCOMPARE(keys_of(panels.off_scale[2][0]), QList<double>{});
}

// With every value in range, the marks add not a pixel: the picture is the
// one the panels drew before there were marks.
void TestPlotPanels::nothing_off_scale_looks_as_without_marks()
{
    auto wave = [](int k) { return 1.99 * std::sin(k * 0.17); };
    for (int k = 1; k <= 150; ++k)
        take(Sample{wave(k), -wave(k + 3), 0.5 * wave(k + 6)});
    frame_passes();
    for (QCustomPlot* plot : panels.panel) {
        const QImage with_marks = plot->grab().toImage();
        plot->graph(1)->setVisible(false);
        plot->graph(2)->setVisible(false);
        plot->replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY(plot->grab().toImage() == with_marks);
        plot->graph(1)->setVisible(true);
        plot->graph(2)->setVisible(true);
    }
    // The comparison sees a mark when there is one.
    take(Sample{3.0, 0, 0});
    frame_passes();
    QCustomPlot* x = panels.panel[0];
    const QImage with_mark = x->grab().toImage();
    x->graph(1)->setVisible(false);
    x->replot(QCustomPlot::rpImmediateRefresh);
    QVERIFY(x->grab().toImage() != with_mark);
}

void TestPlotPanels::a_page_of_100_is_the_line_through_its_window_data()
{
    QTest::addColumn<int>("samples");
    QTest::newRow("mid-page") << 57;
    QTest::newRow("page moved, not yet shown") << 101;
    QTest::newRow("new page shown") << 102;
    QTest::newRow("well into the third page") << 273;
}

// The default page is drawn as it always was, pixel for pixel: the line
// through the last 100 values at x = n - 1.
void TestPlotPanels::a_page_of_100_is_the_line_through_its_window()
{
    QFETCH(int, samples);
    windows = make_sample_windows(100, panels.columns);
    QVERIFY(!windows.by_columns);
    auto wave = [](int k) { return 1.9 * std::sin(k * 0.23); };
    QVector<double> keys, values[3];
    for (int k = 1; k <= samples; ++k) {
        const Sample sample{wave(k), -wave(k + 7), 0.5 * wave(k + 3)};
        take(sample);
        if (k > samples - 100) {
            keys << k - 1;
            values[0] << sample.x;
            values[1] << sample.y;
            values[2] << sample.z;
        }
    }
    frame_passes();
    ReferencePanels reference = make_reference_panels();
    QVERIFY(reference.window);
    const QCPRange range = panels.panel[0]->xAxis->range();
    draw_every_point(reference, range.lower, range.upper, keys, values);
    for (int axis = 0; axis < 3; ++axis)
        QVERIFY2(panels.panel[axis]->grab().toImage() == reference.panels.panel[axis]->grab().toImage(),
                 qPrintable(QString("panel %1").arg(axis)));
}

void TestPlotPanels::a_long_page_looks_as_a_line_through_every_sample_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("samples");
    QTest::newRow("4000, part of the first page") << 4000 << 2500;
    QTest::newRow("4000, the page full") << 4000 << 4001;
    QTest::newRow("4000, just after the page moved") << 4000 << 4010;
    QTest::newRow("4000, third page") << 4000 << 10'000;
    QTest::newRow("just past the columns") << -1 << 0;
    QTest::newRow("1,000,000, second page") << 1'000'000 << 1'500'000;
}

// A page with more samples than pixel columns is drawn from its columns:
// the picture is the one a line through every sample leaves, to a pixel,
// single-sample spikes up and down included; each value off the scale is
// marked at its column.
void TestPlotPanels::a_long_page_looks_as_a_line_through_every_sample()
{
    QFETCH(int, page);
    QFETCH(int, samples);
    if (page < 0) {  // a page a few samples longer than the panel is wide
        page = panels.columns + 7;
        samples = page + page / 2;
    }
    windows = make_sample_windows(page, panels.columns);
    QVERIFY(windows.by_columns);
    // Noise on a slow wave, a spike of a single sample every so often, up in
    // X and Z and down in Y, some of them past the y range.
    auto value = [page](int k, int axis) {
        const double wave = 0.8 * std::sin(k * 6.28 / (page / 3.0) + axis);
        const double noise = 0.15 * std::sin(k * 1.7 + axis * 0.9) * std::cos(k * 0.37);
        const int spike_every = std::max(53, page / 37);
        double spike = 0;
        if (k % spike_every == 11)
            spike = (k / spike_every) % 3 == 0 ? 2.5 : 1.0;
        return wave + noise + (axis == 1 ? -spike : spike);
    };
    QVector<double> keys, values[3];
    QList<double> off_scale_keys[3][2];
    for (int k = 1; k <= samples; ++k) {
        const Sample sample{value(k, 0), value(k, 1), value(k, 2)};
        note_drawing(panels, add_sample(windows, sample));
        // The reference holds every sample from just left of the drawn page.
        if (k - 1 >= panels.latest.x_lower - 1) {
            if (!keys.isEmpty() && keys.first() < panels.latest.x_lower - 1) {
                keys.clear();
                for (QVector<double>& v : values)
                    v.clear();
                for (auto& marks : off_scale_keys) {
                    marks[0].clear();
                    marks[1].clear();
                }
            }
            keys << k - 1;
            const double v[3] = {sample.x, sample.y, sample.z};
            for (int axis = 0; axis < 3; ++axis) {
                values[axis] << v[axis];
                if (k - 1 >= panels.latest.x_lower && std::fabs(v[axis]) > 2)
                    off_scale_keys[axis][v[axis] < 0] << k - 1;
            }
        }
    }
    QVERIFY(windows.data1.empty() && windows.data2.empty() && windows.data3.empty());
    frame_passes();
    ReferencePanels reference = make_reference_panels();
    QVERIFY(reference.window);
    draw_every_point(reference, panels.latest.x_lower, panels.latest.x_upper, keys, values);
    QCOMPARE(panels.panel[0]->xAxis->range(), QCPRange(panels.latest.x_lower, panels.latest.x_upper));

    for (int axis = 0; axis < 3; ++axis) {
        QCustomPlot* plot = panels.panel[axis];
        // Every value off the scale is marked in its pixel column.
        for (int above = 0; above < 2; ++above) {
            QSet<int> marked;
            for (double key : keys_of(panels.off_scale[axis][above ? 0 : 1]))
                marked << int(plot->xAxis->coordToPixel(key));
            // The first column is drawn a pixel in, clear of the y axis's line.
            const int first = int(plot->xAxis->coordToPixel(plot->xAxis->range().lower));
            for (double key : off_scale_keys[axis][above ? 0 : 1]) {
                const int pixel = int(plot->xAxis->coordToPixel(key));
                QVERIFY2(marked.contains(pixel) || (pixel == first && marked.contains(first + 1)),
                         qPrintable(QString("panel %1: no mark for x = %2").arg(axis).arg(key)));
            }
        }
    }
    QVERIFY(lines_look_alike(panels, reference));
}

void TestPlotPanels::x_axis_labels_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QStringList>("some");  // labels among those given, in order
    QTest::newRow("a page of 100") << 0.0 << 100.0 << QStringList{"0", "20", "40", "60", "80", "100"};
    // Used to read "2.84602·10⁶" on every tick.
    QTest::newRow("seven samples deep in a run") << 2846020.0 << 2846030.0 << QStringList{"2,846,020", "2,846,025", "2,846,030"};
    QTest::newRow("an hour") << 0.0 << 14'400'000.0 << QStringList{"0", "5,000,000", "10,000,000"};
    QTest::newRow("a week") << 0.0 << 2'419'200'000.0 << QStringList{"0", "1,000,000,000", "2,000,000,000"};
    QTest::newRow("before zero") << -50.0 << 50.0 << QStringList{"-40", "-20", "0", "20", "40"};
    QTest::newRow("less than one sample") << 99.6 << 100.4 << QStringList{"100"};
}

// Whole numbers grouped in thousands, never an exponent or a point, and
// never so close that two labels touch.
void TestPlotPanels::x_axis_labels()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QStringList, some);
    const double width = 330, char_px = 7, gap = 12;
    const std::vector<AxisTick> ticks = number_ticks(lower, upper, width, char_px, gap);
    QStringList labels;
    const QRegularExpression grouped("^-?[0-9]{1,3}(,[0-9]{3})*$");
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const QString label = QString::fromStdString(ticks[i].label);
        labels << label;
        QVERIFY2(grouped.match(label).hasMatch(), qPrintable(label));
        QVERIFY(ticks[i].at >= lower && ticks[i].at <= upper);
        QCOMPARE(QString(label).remove(',').toDouble(), ticks[i].at);
        if (i > 0) {
            const double apart = (ticks[i].at - ticks[i - 1].at) * width / (upper - lower);
            const double half_widths = (label.size() + labels[int(i) - 1].size()) * char_px / 2;
            QVERIFY2(apart >= half_widths + gap, qPrintable(labels.join(' ')));
        }
    }
    int at = 0;
    for (const QString& label : some) {
        at = int(labels.indexOf(label, at));
        QVERIFY2(at >= 0, qPrintable(label + " not in " + labels.join(' ')));
    }
}

// The panels' own axis follows its range with those labels.
void TestPlotPanels::the_panels_label_what_they_show()
{
    std::vector<double> keys[3], values[3];
    for (int axis = 0; axis < 3; ++axis) {
        keys[axis] = {2846020, 2846030};
        values[axis] = {0, 1};
    }
    show_lines(panels, 2846020, 2846030, keys, values, true);
    for (QCustomPlot* plot : panels.panel) {
        const auto ticker = plot->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
        QVERIFY(ticker);
        QStringList labels;
        for (const QString& label : ticker->ticks())
            labels << label;
        QVERIFY2(labels.contains("2,846,025"), qPrintable(labels.join(' ')));
        for (const QString& label : labels)
            QVERIFY2(!label.contains('e') && !label.contains('.'), qPrintable(label));
    }
}

// Dashes over columns of many samples each looked hatched: a page drawn by
// columns is drawn solid, the page of 100 dashed as ever.
void TestPlotPanels::the_y_line_is_solid_where_drawn_by_columns()
{
    for (const SampleNumber page : {SampleNumber(100), SampleNumber(40'000), SampleNumber(100)}) {
        windows = make_sample_windows(page, panels.columns);
        for (int k = 1; k <= 300; ++k)
            take(Sample{0.1, std::sin(k * 0.3), 0.2});
        frame_passes();
        QCOMPARE(panels.panel[1]->graph(0)->pen().style(), windows.by_columns ? Qt::SolidLine : Qt::DashLine);
        QCOMPARE(panels.panel[0]->graph(0)->pen().style(), Qt::SolidLine);
        QCOMPARE(windows.by_columns, page > 100);
    }
}

// A long page's first pixel column lies under the y axis's line; a spike in
// it used to be drawn there, out of sight.
void TestPlotPanels::a_spike_in_the_first_column_shows()
{
    windows = make_sample_windows(40'000, panels.columns);
    QVERIFY(windows.by_columns);
    for (int k = 1; k <= 2000; ++k)
        take(Sample{k == 3 ? 1.8 : 0.0, 0.0, 0.0});
    frame_passes();
    QCustomPlot* plot = panels.panel[0];
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QImage picture = plot->grab().toImage();
    const QRect area = plot->axisRect()->rect();
    // Red above the middle of the range, right of the axis's line.
    const int top = plot->yAxis->coordToPixel(1.7), middle = plot->yAxis->coordToPixel(0.5);
    bool shows = false;
    for (int x = area.left() + 1; x <= area.left() + 3; ++x)
        for (int y = top; y <= middle; ++y)
            shows = shows || (qRed(picture.pixel(x, y)) > 200 && qGreen(picture.pixel(x, y)) < 80);
    QVERIFY2(shows, "the spike in the first column is not in sight");
}

QTEST_MAIN(TestPlotPanels)
#include "tst_plot_panels.moc"
