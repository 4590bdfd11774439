// Reviewing a recorded run in a real window under Xvfb: moved about with
// the wheel and the keys as a person does, closed while the logs are read.
#include "desktop_session.h"
#include "recorded_logs.h"
#include "stall_share.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include <csignal>
#include <sys/types.h>

namespace {

QImage picture_of(const Program& program)
{
    return QGuiApplication::primaryScreen()->grabWindow(program.window.toULongLong(nullptr, 0)).toImage();
}

// The X panel shows a line: red in its plot area.
bool shows_a_line(const QImage& picture)
{
    for (int x = 60; x < 400; x += 2)
        for (int y = 30; y < 200; ++y)
            if (qRed(picture.pixel(x, y)) > 200 && qGreen(picture.pixel(x, y)) < 60)
                return true;
    return false;
}

// The three panels and the range below them.
QImage panels_of(const QImage& picture)
{
    return picture.copy(0, 0, 900, 520);
}

// How many pixels of the cursor's grey the picture has in columns x - 1 to
// x + 1, within the panel whose plot area spans rows top to bottom.
int cursor_pixels(const QImage& picture, int x, int top, int bottom)
{
    int count = 0;
    for (int column = x - 1; column <= x + 1; ++column) {
        for (int y = top; y <= bottom; ++y) {
            const QRgb pixel = picture.pixel(column, y);
            if (qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel) && qRed(pixel) > 60 && qRed(pixel) < 200)
                ++count;
        }
    }
    return count;
}

// Keys as typed: to the window with the focus (a key sent to a window
// directly is marked as sent, and Qt leaves it).
void key(const Program& program, const char* name)
{
    QProcess::execute("xdotool", {"windowfocus", "--sync", program.window});
    QProcess::execute("xdotool", {"key", name});
}

}

class TestReviewWindow : public QObject {
    Q_OBJECT
private slots:
    void moved_about_with_the_wheel_and_the_keys();
    void closed_while_the_logs_are_read();
    void closed_while_a_read_waits_on_a_share();
    void drawn_while_it_is_read();
    void the_pointer_draws_a_line_across_the_panels();
    void resized_shows_every_spike_at_the_new_width();
    void a_csv_stopped_leaves_no_torn_file();
};

// The whole run when it opens; the wheel over a panel zooms in, the Right
// key moves on, Home shows the whole run again. Nothing is written.
void TestReviewWindow::moved_about_with_the_wheel_and_the_keys()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 200'000);
    Program app;
    start_program(app, dir.path(), {}, qEnvironmentVariable("ACCEL_PLOT"), {"--review", dir.path()});
    QVERIFY(wait_for_window(app));
    QImage whole;
    QVERIFY(wait_until([&] {
        whole = panels_of(picture_of(app));
        return shows_a_line(whole);
    }));
    // Drawn once read: the picture stays as it is.
    QVERIFY(wait_until([&] {
        const QImage again = panels_of(picture_of(app));
        const bool same = again == whole;
        whole = again;
        return same;
    }));

    QProcess::execute("xdotool", {"mousemove", "--window", app.window, "200", "110", "click", "--repeat", "3", "4"});
    QImage zoomed;
    QVERIFY2(wait_until([&] {
        zoomed = panels_of(picture_of(app));
        return zoomed != whole && shows_a_line(zoomed);
    }), "the wheel did not zoom");
    key(app, "Right");
    QVERIFY2(wait_until([&] { return panels_of(picture_of(app)) != zoomed; }), "Right did not move the view");
    key(app, "Home");
    QVERIFY2(wait_until([&] { return panels_of(picture_of(app)) == whole; }), "Home did not show the whole run");

    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList({"data_x.txt", "data_y.txt", "data_z.txt"}));
}

// A long run: the window is up while its logs are read, and closing it ends
// the reading and the program.
void TestReviewWindow::closed_while_the_logs_are_read()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 3'000'000);
    Program app;
    start_program(app, dir.path(), {}, qEnvironmentVariable("ACCEL_PLOT"), {"--review", dir.path()});
    QVERIFY(wait_for_window(app));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());
}

// A share that stops answering holds a log's read: closing the window takes
// it away at once (it used to wait for the read for ever). The process
// itself ends once the share answers, as the system holds its read till then.
void TestReviewWindow::closed_while_a_read_waits_on_a_share()
{
    StallShare share;
    const QString why_not = mount_share(share, "data_y.txt");
    if (!why_not.isEmpty())
        QSKIP(qPrintable(why_not));
    write_logs(share.backing.path(), 10'000);
    stall(share, true);
    Program app;
    start_program(app, share.control.path(), {}, qEnvironmentVariable("ACCEL_PLOT"),
                  {"--review", share.mount_point.path(), "--no-cache"});
    QVERIFY(wait_for_window(app));
    // The share goes on once the window is gone.
    std::atomic<bool> gone_while_held{false};
    std::thread share_goes_on([&] {
        gone_while_held = wait_until([&] {
            QProcess search;
            search.start("xdotool", {"search", "--name", "^Real time plot from ADXL357"});
            return search.waitForFinished(5000) && search.readAllStandardOutput().trimmed().isEmpty();
        });
        stall(share, false);
    });
    const bool closed = close_window(app);
    share_goes_on.join();
    unmount_share(share);
    QVERIFY(gone_while_held);
    QVERIFY(closed);
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
}

// A long read is drawn as it goes: held part-way through a log, as by a
// share that stopped answering, the window shows the samples read so far;
// once the share goes on, the whole run.
void TestReviewWindow::drawn_while_it_is_read()
{
    StallShare share;
    // About half of the Y log is read before the share stops answering.
    const QString why_not = mount_share(share, "data_y.txt", 1'500'000);
    if (!why_not.isEmpty())
        QSKIP(qPrintable(why_not));
    write_logs(share.backing.path(), 200'000);
    QVERIFY(QFileInfo(share.backing.filePath("data_y.txt")).size() > 2'500'000);
    stall(share, true);
    Program app;
    start_program(app, share.control.path(), {}, qEnvironmentVariable("ACCEL_PLOT"),
                  {"--review", share.mount_point.path(), "--no-cache"});
    const bool window = wait_for_window(app);
    QImage part;
    const bool drawn = window && wait_until([&] {
        part = panels_of(picture_of(app));
        return shows_a_line(part);
    });
    stall(share, false);
    QVERIFY(window);
    QVERIFY2(drawn, "nothing was drawn while the read was held");
    QImage whole;
    QVERIFY2(wait_until([&] {
        whole = panels_of(picture_of(app));
        return whole != part && shows_a_line(whole);
    }), "the picture did not grow to the whole run");
    QVERIFY(close_window(app));
    unmount_share(share);
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());
}

// The pointer over a panel draws a thin line at its place across all three
// panels (the Z panel's at the same sample, to its right).
void TestReviewWindow::the_pointer_draws_a_line_across_the_panels()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 20'000);
    Program app;
    start_program(app, dir.path(), {}, qEnvironmentVariable("ACCEL_PLOT"), {"--review", dir.path()});
    QVERIFY(wait_for_window(app));
    QVERIFY(wait_until([&] { return shows_a_line(panels_of(picture_of(app))); }));
    QCOMPARE(cursor_pixels(picture_of(app), 250, 40, 180), 0);
    QProcess::execute("xdotool", {"mousemove", "--window", app.window, "250", "110"});
    QVERIFY2(wait_until([&] {
        const QImage picture = picture_of(app);
        // X top left, Y below it, Z top right, 430 pixels on.
        return cursor_pixels(picture, 250, 40, 180) > 60 && cursor_pixels(picture, 250, 270, 410) > 60
            && cursor_pixels(picture, 680, 40, 180) > 60;
    }), "no line across the panels under the pointer");
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());
}

// The review window may be resized: at 1920 by 1080 its panels share the
// room, and the whole run is drawn again for their new width, each spike of
// a single sample at its own column.
void TestReviewWindow::resized_shows_every_spike_at_the_new_width()
{
    QTemporaryDir dir;
    constexpr SampleNumber n = 200'000;
    const SampleNumber spikes[3] = {50'000, 123'457, 180'001};
    write_logs(dir.path(), n, [&spikes](int axis, SampleNumber k, const std::string&) {
        const bool spike = axis == 0 && (k == spikes[0] || k == spikes[1] || k == spikes[2]);
        return std::to_string(k) + (spike ? "\t1.5\n" : "\t0.0\n");
    });
    Program app;
    start_program(app, dir.path(), {}, qEnvironmentVariable("ACCEL_PLOT"), {"--review", dir.path()});
    QVERIFY(wait_for_window(app));
    QVERIFY(wait_until([&] { return shows_a_line(picture_of(app)); }));
    resize_window(app, 1920, 1080);
    // Drawn again at the new size, and settled.
    const QRect x_panel(10, 10, 910, 460);
    QImage picture;
    QVERIFY(wait_until([&] {
        const QImage again = picture_of(app);
        const bool settled = again.width() == 1920 && again == picture;
        picture = again;
        QTest::qWait(200);
        return settled;
    }));
    if (qEnvironmentVariableIsSet("SAVE_PICTURE"))
        picture.save(qEnvironmentVariable("SAVE_PICTURE"));
    // The line's columns, and those where it reaches well above the flat line.
    int first = -1, last = -1;
    QVector<int> tall;
    for (int x = x_panel.left() + 3; x < x_panel.right() - 3; ++x) {
        int top = -1, bottom = -1;
        for (int y = x_panel.top() + 3; y < x_panel.bottom() - 3; ++y) {
            const QRgb c = picture.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top < 0)
            continue;
        first = first < 0 ? x : first;
        last = x;
        if (bottom - top > x_panel.height() / 7)
            tall << x;
    }
    QVERIFY2(last - first > 800, qPrintable(QString("the line spans columns %1 to %2").arg(first).arg(last)));
    QStringList tall_columns;
    for (int c : tall)
        tall_columns << QString::number(c);
    // Each spike in a column or two of its own place, and nowhere else.
    for (SampleNumber spike : spikes) {
        const int expected = int(std::lround(first + double(spike - 1) / double(n - 1) * (last - first)));
        const auto near = std::count_if(tall.begin(), tall.end(), [expected](int c) { return std::abs(c - expected) <= 2; });
        QVERIFY2(near >= 1 && near <= 3, qPrintable(QString("the spike at sample %1: tall columns %2, expected near %3")
                                                         .arg(spike).arg(tall_columns.join(' ')).arg(expected)));
    }
    QVERIFY2(tall.size() <= 9, qPrintable(tall_columns.join(' ')));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());
}

QTEST_MAIN(TestReviewWindow)
// --csv stopped by Ctrl+C part way (held on a share that stopped answering,
// with rows already written): nothing under the output's name, nothing of
// its part left, and why said.
void TestReviewWindow::a_csv_stopped_leaves_no_torn_file()
{
    StallShare share;
    const QString why_not = mount_share(share, "data_z.txt", 3'000'000);
    if (!why_not.isEmpty())
        QSKIP(qPrintable(why_not));
    write_logs(share.backing.path(), 400'000);
    QTemporaryDir cache, out;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache.path());
    auto run = [&](QProcess& program, const QStringList& options) {
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("ACCEL_PLOT"), QStringList{"--review", share.mount_point.path()} + options);
    };
    // The run's summary kept first: the --csv then reads the logs only for
    // its rows.
    QProcess info;
    run(info, {"--info"});
    QVERIFY(info.waitForFinished(60000));
    QCOMPARE(info.exitCode(), 0);

    stall(share, true);
    const QString file = QDir(out.path()).filePath("run.csv");
    QProcess csv;
    run(csv, {"--csv", file});
    const auto parts = [&] { return QDir(out.path()).entryInfoList({"run.csv.*.part"}, QDir::Files); };
    const bool rows_written = wait_until([&] { return !parts().isEmpty() && parts().front().size() > 0; });
    ::kill(pid_t(csv.processId()), SIGINT);
    stall(share, false);
    const bool finished = csv.waitForFinished(60000);
    unmount_share(share);
    QVERIFY(rows_written);
    QVERIFY(finished);
    QCOMPARE(csv.exitCode(), 128 + SIGINT);
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(parts().isEmpty());
    QCOMPARE(QString::fromLocal8Bit(csv.readAllStandardError()),
             QString("stopped by signal %1: %2 is not written\n").arg(SIGINT).arg(file));
}

#include "tst_review_window.moc"
