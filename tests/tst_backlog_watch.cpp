#include "acquisition/backlog_watch.h"

#include <QtTest>

class TestBacklogWatch : public QObject {
    Q_OBJECT
private slots:
    void said_once_when_the_backlog_passes_one_second();
    void a_device_the_program_keeps_up_with_is_never_reported();
};

// The program takes a 26-byte line every 2 ms: 500 samples, 13000 bytes a second.
void TestBacklogWatch::said_once_when_the_backlog_passes_one_second()
{
    BacklogWatch watch;
    long now = 5000;
    // A huge backlog, but no full second counted yet: nothing to judge by.
    for (int i = 0; i < 500; ++i, now += 2)
        QVERIFY(!backlog_passes_one_second(watch, now, 1'000'000, 26));
    QVERIFY(!backlog_passes_one_second(watch, now, 13000, 26));
    QCOMPARE(watch.taken_per_second, 500L);
    QVERIFY(!backlog_passes_one_second(watch, now, 13000, 26));
    now += 2;
    QVERIFY(backlog_passes_one_second(watch, now, 13001, 26));
    for (int i = 0; i < 2000; ++i, now += 2)
        QVERIFY(!backlog_passes_one_second(watch, now, 1'000'000, 26));
}

void TestBacklogWatch::a_device_the_program_keeps_up_with_is_never_reported()
{
    BacklogWatch watch;
    long now = 0;
    for (int i = 0; i < 10000; ++i, now += 3)
        QVERIFY(!backlog_passes_one_second(watch, now, 26 * (i % 50), 26));
}

QTEST_GUILESS_MAIN(TestBacklogWatch)
#include "tst_backlog_watch.moc"
