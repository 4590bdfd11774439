#include "display/sample_windows.h"

#include <QtTest>

#include <algorithm>

class TestSampleWindows : public QObject {
    Q_OBJECT
private slots:
    void telling_rows_data();
    void telling_rows();
    void fallback_samples_enter_like_any_other();
    void pages_of_any_length_data();
    void pages_of_any_length();
    void a_long_page_keeps_each_columns_extremes();
    void a_resized_page_keeps_every_sample_data();
    void a_resized_page_keeps_every_sample();
};

void TestSampleWindows::telling_rows_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("first_x");
    QTest::addColumn<int>("range_lower");
    QTest::addColumn<int>("page_after");

    QTest::newRow("1") << 1 << 1 << 0 << 0 << 0;
    QTest::newRow("99") << 99 << 99 << 0 << 0 << 0;
    QTest::newRow("100") << 100 << 100 << 0 << 0 << 0;
    QTest::newRow("101: page moves, not yet shown") << 101 << 100 << 1 << 0 << 100;
    QTest::newRow("102: new page shown") << 102 << 100 << 2 << 100 << 100;
    QTest::newRow("150") << 150 << 100 << 50 << 100 << 100;
    QTest::newRow("200") << 200 << 100 << 100 << 100 << 100;
    QTest::newRow("201") << 201 << 100 << 101 << 100 << 200;
    QTest::newRow("202") << 202 << 100 << 102 << 200 << 200;
}

// Sample k carries k in X, -k in Y and 1000 + k in Z, so the windows show
// exactly which samples they hold.
void TestSampleWindows::telling_rows()
{
    QFETCH(int, n);
    QFETCH(int, held);
    QFETCH(int, first_x);
    QFETCH(int, range_lower);
    QFETCH(int, page_after);

    SampleWindows windows;
    Drawing drawing;
    for (int k = 1; k <= n; ++k)
        drawing = add_sample(windows, Sample{double(k), double(-k), 1000.0 + k});

    QCOMPARE(windows.plotno, long(n));
    QCOMPARE(int(windows.data1.size()), held);
    QCOMPARE(int(windows.data2.size()), held);
    QCOMPARE(int(windows.data3.size()), held);
    QCOMPARE(windows.lowerrange, long(first_x));
    QCOMPARE(drawing.first_x, long(first_x));
    QCOMPARE(drawing.count, long(held));
    QCOMPARE(drawing.first_x + drawing.count - 1, long(n - 1));
    QCOMPARE(drawing.x_lower, long(range_lower));
    QCOMPARE(drawing.x_upper, long(range_lower + 100));
    QCOMPARE(windows.x_1, long(page_after));
    QCOMPARE(windows.x, long(page_after + 100));
    // Oldest first: the value at x = first_x + i belongs to sample first_x + i + 1.
    for (int i = 0; i < held; ++i) {
        QCOMPARE(windows.data1[i], double(first_x + i + 1));
        QCOMPARE(windows.data2[i], double(-(first_x + i + 1)));
        QCOMPARE(windows.data3[i], 1000.0 + first_x + i + 1);
    }
}

void TestSampleWindows::fallback_samples_enter_like_any_other()
{
    SampleWindows windows;
    add_sample(windows, Sample{0.5, 0.5, 0.5});
    add_sample(windows, zero_sample);
    add_sample(windows, ramp_sample);
    QCOMPARE(windows.plotno, 3L);
    QCOMPARE(windows.data1, std::vector<double>({0.5, 0.0, 0.0}));
    QCOMPARE(windows.data2, std::vector<double>({0.5, 0.0, 1.0}));
    QCOMPARE(windows.data3, std::vector<double>({0.5, 0.0, 2.0}));
}

namespace {

constexpr int panel_columns = 340;  // pixels across a page, about a panel's

}

void TestSampleWindows::pages_of_any_length_data()
{
    QTest::addColumn<int>("page");
    for (int page : {10, 100, 101, 4000, 1'000'000})
        QTest::newRow(qPrintable(QString::number(page))) << page;
}

// The paging of a page of 100, with N in place of 100: after the n-th sample
// the range is 0 to N for n = 1, else N·p to N·p + N with p = (n - 2) / N.
// A page longer than the panel is wide keeps no values, only the columns of
// the page drawn.
void TestSampleWindows::pages_of_any_length()
{
    QFETCH(int, page);
    const SampleNumber n_page = page;
    SampleWindows windows = make_sample_windows(page, panel_columns);
    QCOMPARE(windows.by_columns, page > panel_columns);
    QCOMPARE(windows.x_1, 0L);
    QCOMPARE(windows.x, n_page);
    const std::vector<SampleNumber> checks = {1, n_page - 1, n_page, n_page + 1, n_page + 2, 2 * n_page,
                                              2 * n_page + 1, 2 * n_page + 2};
    SampleNumber n = 0;
    for (SampleNumber until : checks) {
        Drawing drawing;
        while (n < until) {
            ++n;
            drawing = add_sample(windows, Sample{double(n), double(-n), 1000.0 + n});
        }
        const SampleNumber p = n == 1 ? 0 : (n - 2) / n_page;
        QCOMPARE(drawing.x_lower, p * n_page);
        QCOMPARE(drawing.x_upper, p * n_page + n_page);
        const SampleNumber after = (n - 1) / n_page;  // the page once this sample moved it on
        QCOMPARE(windows.x_1, after * n_page);
        QCOMPARE(windows.x, after * n_page + n_page);
        QCOMPARE(windows.plotno, n);
        // The newest point lies on the page drawn, on its right edge at most.
        QVERIFY(n - 1 >= drawing.x_lower && n - 1 <= drawing.x_upper);
        const SampleNumber held = std::min(n, n_page);
        QCOMPARE(drawing.count, held);
        QCOMPARE(drawing.first_x, n - held);
        if (!windows.by_columns) {
            QCOMPARE(SampleNumber(windows.data1.size()), held);
            QCOMPARE(windows.data1.back(), double(n));
            QCOMPARE(windows.data3.front(), 1000.0 + (n - held + 1));
            continue;
        }
        QVERIFY(windows.data1.empty() && windows.data2.empty() && windows.data3.empty());
        // The columns hold the page drawn: from its left edge (and the sample
        // just left of it) to the newest, each sample in its column.
        const PageColumns& columns = windows.columns;
        QCOMPARE(columns.start, drawing.x_lower);
        QCOMPARE(columns.has_before, drawing.x_lower > 0);
        if (columns.has_before) {
            QCOMPARE(columns.before_x, drawing.x_lower - 1);
            QCOMPARE(columns.before.x, double(drawing.x_lower));
        }
        QCOMPARE(columns.spans.front().first_x, drawing.x_lower);
        QCOMPARE(columns.spans.back().last_x, n - 1);
        QVERIFY(columns.spans.size() <= std::size_t(panel_columns) + 1);
        SampleNumber next = drawing.x_lower;
        for (const ColumnSpan& span : columns.spans) {
            QCOMPARE(span.first_x, next);
            QCOMPARE(span.column, int((span.first_x - drawing.x_lower) * panel_columns / n_page));
            QCOMPARE(span.column, int((span.last_x - drawing.x_lower) * panel_columns / n_page));
            // X counts up: the first is the smallest, the last the largest.
            QCOMPARE(span.axis[0].low, double(span.first_x + 1));
            QCOMPARE(span.axis[0].high, double(span.last_x + 1));
            QCOMPARE(span.axis[1].low_x, span.last_x);
            next = span.last_x + 1;
        }
        QCOMPARE(next, n);
    }
}

// A column's span is its smallest and largest value wherever they come in
// it; the line through the columns reaches both extremes of each.
void TestSampleWindows::a_long_page_keeps_each_columns_extremes()
{
    SampleWindows windows = make_sample_windows(1000, 10);  // a hundred samples a column
    // In the first column: a spike down at x 40 and one up at x 70; in the
    // second, up at x 120 and down at x 150.
    for (int x = 0; x < 200; ++x) {
        const double v = x == 40 ? -3.0 : x == 70 ? 2.5 : x == 120 ? 1.5 : x == 150 ? -0.5 : 0.1 * (x % 3);
        add_sample(windows, Sample{v, -v, 0});
    }
    const PageColumns& columns = windows.columns;
    QCOMPARE(int(columns.spans.size()), 2);
    const AxisSpan& first = columns.spans[0].axis[0];
    QCOMPARE(first.low, -3.0);
    QCOMPARE(first.low_x, 40L);
    QCOMPARE(first.high, 2.5);
    QCOMPARE(first.high_x, 70L);
    QCOMPARE(columns.spans[1].axis[1].low, -1.5);
    QCOMPARE(columns.spans[1].axis[1].high, 0.5);

    std::vector<double> keys, values;
    column_points(columns, 0, keys, values);
    // The first column in the order its extremes came; the second entered
    // at the extreme nearer where the first left off.
    QCOMPARE(values, std::vector<double>({-3.0, 2.5, 1.5, -0.5}));
    // Each column's points a quarter into it (x 125 of the page), but the
    // first's a whole column in, clear of the y axis's line (x 100).
    QCOMPARE(keys, std::vector<double>({100, 100, 125, 125}));
    // Entered from below, the second column is drawn upwards.
    windows = make_sample_windows(1000, 10);
    for (int x = 0; x < 200; ++x)
        add_sample(windows, Sample{x < 100 ? -1.0 : x == 120 ? 1.5 : x == 150 ? -0.5 : 0.0, 0, 0});
    column_points(windows.columns, 0, keys, values);
    QCOMPARE(values, std::vector<double>({-1.0, -0.5, 1.5}));
}

void TestSampleWindows::a_resized_page_keeps_every_sample_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wider") << 1500;
    QTest::newRow("narrower") << 150;
    QTest::newRow("a pixel") << 1;
}

// Panels resized part way through a long page: the page is kept in columns
// of the new width, each holding the extremes of the samples in it, so a
// spike before the resize and one after it are both on the page, each at
// its own sample, within a column of its place.
void TestSampleWindows::a_resized_page_keeps_every_sample()
{
    QFETCH(int, width);
    SampleWindows windows = make_sample_windows(4000, 380);
    auto value_at = [](int x) { return x == 1234 ? 5.0 : x == 3210 ? -4.0 : 0.01 * (x % 7); };
    for (int x = 0; x < 2000; ++x)
        add_sample(windows, Sample{value_at(x), 0, -value_at(x)});
    set_page_width(windows, width);
    for (int x = 2000; x < 4000; ++x)
        add_sample(windows, Sample{value_at(x), 0, -value_at(x)});
    const PageColumns& columns = windows.columns;
    QCOMPARE(columns.width, width);
    bool high_found = false, low_found = false;
    SampleNumber next = 0;
    int last_column = -1;
    for (const ColumnSpan& span : columns.spans) {
        // Every sample of the page in one column, in order, columns rising.
        QCOMPARE(span.first_x, next);
        QVERIFY(span.column > last_column && span.column <= width);
        next = span.last_x + 1;
        last_column = span.column;
        const AxisSpan& x = span.axis[0];
        const AxisSpan& z = span.axis[2];
        high_found = high_found || (x.high == 5.0 && x.high_x == 1234 && z.low == -5.0 && z.low_x == 1234);
        low_found = low_found || (x.low == -4.0 && x.low_x == 3210);
        // The column stands where its first sample is drawn.
        QCOMPARE(span.column, int(span.first_x * width / 4000));
    }
    QCOMPARE(next, SampleNumber(4000));
    QVERIFY(high_found);
    QVERIFY(low_found);
    std::vector<double> keys, values;
    column_points(columns, 0, keys, values);
    QVERIFY(std::find(values.begin(), values.end(), 5.0) != values.end());
    QVERIFY(std::find(values.begin(), values.end(), -4.0) != values.end());
}

QTEST_GUILESS_MAIN(TestSampleWindows)
#include "tst_sample_windows.moc"
