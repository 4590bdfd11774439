#include "acquisition/backlog_watch.h"

#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

using Times = std::vector<double>;

constexpr long line_bytes = 30;

// A device and a program that takes one whole line per tick, `tick_ms`
// apart, while measuring. Between a stop and its start measuring is off;
// Start drops what waits. Returns when the watch spoke.
struct Scenario {
    Times arrivals;                         // when each line has arrived, in order
    double tick_ms = 2;
    std::vector<std::pair<double, double>> stops;
    double end_ms = 0;
};

Times run_scenario(const Scenario& s)
{
    BacklogWatch watch;
    Times said;
    std::size_t taken = 0;
    std::size_t stop = 0;
    bool measuring = true;
    for (double now = 0; now <= s.end_ms; now += s.tick_ms) {
        const std::size_t arrived =
            std::size_t(std::upper_bound(s.arrivals.begin(), s.arrivals.end(), now) - s.arrivals.begin());
        if (stop < s.stops.size() && measuring && now >= s.stops[stop].first) {
            measuring = false;
            pause_backlog_watch(watch);
        }
        if (stop < s.stops.size() && !measuring && now >= s.stops[stop].second) {
            measuring = true;
            taken = arrived;
            forget_backlog(watch);
            ++stop;
        }
        if (!measuring || taken == arrived)
            continue;
        ++taken;
        const long long waiting = (long long)(arrived - taken) * line_bytes;
        if (backlog_passes_one_second(watch, now, line_bytes, waiting, arrived > taken))
            said.push_back(now);
    }
    return said;
}

// `rate` lines a second from `from` until `to`, delivered `burst` at a time.
Times steady(double rate, double from, double to, int burst = 1)
{
    Times t;
    for (double at = from; at < to; at += 1000.0 * burst / rate)
        t.insert(t.end(), std::size_t(burst), at);
    return t;
}

Times joined(Times a, const Times& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
}

}

Q_DECLARE_METATYPE(Scenario)

class TestBacklogWatch : public QObject {
    Q_OBJECT
private slots:
    void episodes_data();
    void episodes();
};

void TestBacklogWatch::episodes_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("messages");
    QTest::addColumn<double>("first_after_ms");
    QTest::addColumn<double>("first_before_ms");

    // The program takes a line every 2 ms when lines wait: 500 lines/s.
    QTest::newRow("a device it keeps up with: 100 lines/s")
        << Scenario{steady(100, 0, 20000), 2, {}, 21000} << 0 << 0.0 << 0.0;
    QTest::newRow("a USB adapter: 100 lines/s in bursts of 5")
        << Scenario{steady(100, 0, 20000, 5), 2, {}, 21000} << 0 << 0.0 << 0.0;
    QTest::newRow("single lines every 0.3 s, then 9 at once")
        << Scenario{joined(steady(1000.0 / 300, 0, 3000), Times(9, 3000.0)), 2, {}, 4000} << 0 << 0.0 << 0.0;
    QTest::newRow("400 lines at once after a 10 s stop")
        << Scenario{joined(steady(100, 0, 2000), Times(400, 12500.0)), 2, {{2000, 12000}}, 14000} << 0 << 0.0 << 0.0;
    // 600 lines/s against 500 taken: 100 more wait every second, so a
    // second's worth (500 lines) waits after about 5 s.
    QTest::newRow("steady overload")
        << Scenario{steady(600, 0, 20000), 2, {}, 20000} << 1 << 4500.0 << 5500.0;
    QTest::newRow("overload, worked off, overload again")
        << Scenario{joined(steady(600, 0, 8000), steady(600, 18000, 26000)), 2, {}, 26000} << 2 << 4500.0 << 5500.0;
    QTest::newRow("overload, Start drops the backlog, overload again")
        << Scenario{steady(600, 0, 26000), 2, {{8000, 8500}}, 26000} << 2 << 4500.0 << 5500.0;
    QTest::newRow("a flood of 100000 lines at once")
        << Scenario{Times(100000, 0.0), 2, {}, 3000} << 1 << 0.0 << 1500.0;
}

void TestBacklogWatch::episodes()
{
    QFETCH(Scenario, scenario);
    QFETCH(int, messages);
    QFETCH(double, first_after_ms);
    QFETCH(double, first_before_ms);
    const Times said = run_scenario(scenario);
    QCOMPARE(int(said.size()), messages);
    if (messages > 0) {
        QVERIFY2(said[0] >= first_after_ms && said[0] <= first_before_ms, qPrintable(QString::number(said[0])));
    }
}

QTEST_GUILESS_MAIN(TestBacklogWatch)
#include "tst_backlog_watch.moc"
