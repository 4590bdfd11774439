// The window's layout worked out from its size: at 900 by 600 the places
// the window has always had, larger the same arrangement with the room
// shared, nothing over anything else and nothing outside the window.
#include "display/window_layout.h"

#include <QtTest>

#include <cmath>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(Size)

namespace {

constexpr Size start_hint{137, 29};
constexpr Size stop_hint{135, 29};

bool overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool inside(const Rect& r, Size window)
{
    return r.left >= 0 && r.top >= 0 && r.right() <= window.width && r.bottom() <= window.height && r.width > 0
        && r.height > 0;
}

bool same(const Rect& r, int left, int top, int width, int height)
{
    return r.left == left && r.top == top && r.width == width && r.height == height;
}

}

class TestWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void the_default_size_is_the_known_window();
    void larger_sizes_keep_the_arrangement_data();
    void larger_sizes_keep_the_arrangement();
    void larger_panels_come_a_little_less_often();
};

void TestWindowLayout::the_default_size_is_the_known_window()
{
    const WindowLayout layout = layout_window({900, 600}, start_hint, stop_hint);
    QVERIFY(same(layout.panel[0], 10, 10, 400, 220));
    QVERIFY(same(layout.panel[1], 10, 240, 400, 220));
    QVERIFY(same(layout.panel[2], 440, 10, 400, 220));
    QVERIFY(same(layout.status, 450, 250, 390, 200));
    QVERIFY(same(layout.held_line, 10, 466, 880, 22));
    QVERIFY(same(layout.start, 50, 500, start_hint.width, start_hint.height));
    // Stop stands 450 pixels right of Start's requested width.
    QVERIFY(same(layout.stop, 50 + start_hint.width + 450, 500, stop_hint.width, stop_hint.height));
    QVERIFY(same(layout.scroll, 10, 470, 830, 18));
    QVERIFY(same(layout.range_line, 10, 495, 830, 22));
    QVERIFY(same(layout.progress, 10, 525, 830, 22));
    QVERIFY(same(layout.pointer_line, 10, 555, 830, 22));
    // A size below the smallest is laid out as the smallest.
    const WindowLayout small = layout_window({640, 480}, start_hint, stop_hint);
    QVERIFY(same(small.panel[2], 440, 10, 400, 220));
}

void TestWindowLayout::larger_sizes_keep_the_arrangement_data()
{
    QTest::addColumn<Size>("window");
    QTest::newRow("full HD") << Size{1920, 1080};
    QTest::newRow("tall and narrow") << Size{900, 2000};
    QTest::newRow("wide and low") << Size{3000, 600};
    QTest::newRow("odd sizes") << Size{1601, 1001};
    QTest::newRow("the largest") << Size{7680, 4320};
}

// X top left, Z top right, Y under X, the status under Z, the lines below
// the panels and the buttons in a row at the bottom; the panels share the
// room; no widget over another of the same window or outside it.
void TestWindowLayout::larger_sizes_keep_the_arrangement()
{
    QFETCH(Size, window);
    const WindowLayout layout = layout_window(window, start_hint, stop_hint);
    const Rect& x = layout.panel[0];
    const Rect& y = layout.panel[1];
    const Rect& z = layout.panel[2];
    QCOMPARE(y.left, x.left);
    QVERIFY(y.top >= x.bottom());
    QCOMPARE(z.top, x.top);
    QVERIFY(z.left >= x.right());
    QVERIFY(layout.status.left >= z.left && layout.status.top >= z.bottom());
    QCOMPARE(layout.start.top, layout.stop.top);
    QVERIFY(layout.stop.left > layout.start.right());
    for (const Rect* panel : {&x, &y, &z}) {
        QCOMPARE(panel->width, x.width);
        QCOMPARE(panel->height, x.height);
    }
    // The panels take what the margins leave: at least as much as at 900 by 600.
    QVERIFY(x.width >= 400 && x.height >= 220);
    QVERIFY(window.width - 2 * x.width <= 101 && window.height - 2 * x.height <= 161);
    const std::vector<std::pair<std::string, Rect>> live = {
        {"X", x}, {"Y", y}, {"Z", z}, {"status", layout.status}, {"held line", layout.held_line},
        {"Start", layout.start}, {"Stop", layout.stop}};
    const std::vector<std::pair<std::string, Rect>> review = {
        {"X", x}, {"Y", y}, {"Z", z}, {"notes", layout.status}, {"scroll bar", layout.scroll},
        {"range line", layout.range_line}, {"progress", layout.progress}, {"pointer line", layout.pointer_line}};
    for (const auto* widgets : {&live, &review}) {
        for (std::size_t i = 0; i < widgets->size(); ++i) {
            QVERIFY2(inside((*widgets)[i].second, window), (*widgets)[i].first.c_str());
            for (std::size_t j = i + 1; j < widgets->size(); ++j)
                QVERIFY2(!overlap((*widgets)[i].second, (*widgets)[j].second),
                         ((*widgets)[i].first + " over " + (*widgets)[j].first).c_str());
        }
    }
}

// At 900 by 600 frames come as they always have; larger, as the fourth
// root of the panels' area.
void TestWindowLayout::larger_panels_come_a_little_less_often()
{
    const double frame_ms = 1000.0 / 30;
    QCOMPARE(frame_ms_for(frame_ms, layout_window({900, 600}, {}, {}).panel[0]), frame_ms);
    const double full_hd = frame_ms_for(frame_ms, layout_window({1920, 1080}, {}, {}).panel[0]);
    QVERIFY(std::fabs(1000.0 / full_hd - 30 / std::pow(910.0 * 460 / (400 * 220), 0.25)) < 1e-9);
    QVERIFY(1000.0 / full_hd > 20 && 1000.0 / full_hd < 21);
    double before = frame_ms;
    for (Size size : {Size{1280, 800}, Size{1920, 1080}, Size{3840, 2160}, Size{7680, 4320}}) {
        const double ms = frame_ms_for(frame_ms, layout_window(size, {}, {}).panel[0]);
        QVERIFY(ms > before);
        before = ms;
    }
}

QTEST_GUILESS_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
