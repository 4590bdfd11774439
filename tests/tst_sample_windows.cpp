#include "display/sample_windows.h"

#include <QtTest>

class TestSampleWindows : public QObject {
    Q_OBJECT
private slots:
    void telling_rows_data();
    void telling_rows();
    void fallback_samples_enter_like_any_other();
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

QTEST_GUILESS_MAIN(TestSampleWindows)
#include "tst_sample_windows.moc"
