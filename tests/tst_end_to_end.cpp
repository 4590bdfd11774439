// The real program in a real window under Xvfb: answers on standard input,
// buttons clicked with xdotool, readings from a pseudo-terminal.
#include "desktop_session.h"
#include "line_gaps.h"

#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include <signal.h>

namespace {

// The program answered on a pseudo-terminal whose device, once streaming,
// sends numbered lines every 10 ms; line k reads "k 0.5 -1".
struct StreamingDevice {
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    int sent = 0;
    QTimer stream;
};

// The times --csv gives the samples asked for, from a CSV of the whole run
// in folder; fewer if it could not be written.
QStringList csv_times(const QString& folder, const QList<int>& numbers)
{
    const QString csv = QDir(folder).filePath("whole.csv");
    QProcess rows;
    rows.start(qEnvironmentVariable("ACCEL_PLOT"), {"--review", folder, "--csv", csv});
    if (!rows.waitForFinished(60000) || rows.exitCode() != 0)
        return {};
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<int, QString> times;
    for (const QString& line : QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts).mid(1))
        times[line.section(',', 0, 0).toInt()] = line.section(',', 1, 1);
    QStringList asked;
    for (int n : numbers)
        if (times.contains(n))
            asked << times[n];
    return asked;
}

bool start_streaming(StreamingDevice& session)
{
    start_program(session.app, session.dir.path(), QByteArray::fromStdString(session.device.path) + "\n 9600 \n");
    if (!wait_for_window(session.app, &session.device))
        return false;
    QObject::connect(&session.stream, &QTimer::timeout, [&session] {
        write_bytes(session.device, std::to_string(++session.sent) + " 0.5 -1\r\n");
    });
    session.stream.start(10);
    return true;
}

}

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void measures_echoes_records_and_stops();
    void the_device_firmwares_lines();
    void the_last_runs_logs_are_kept_until_the_port_opens_data();
    void the_last_runs_logs_are_kept_until_the_port_opens();
    void a_run_that_never_measures_empties_the_logs();
    void a_port_that_will_not_open_data();
    void a_port_that_will_not_open();
    void a_long_page_shows_every_spike_at_its_column();
    void a_window_resized_while_streaming_keeps_every_sample();
    void a_run_with_a_stop_reviewed_in_time();
    void a_tone_shows_its_peak_at_its_frequency();
    void the_live_spectrogram_fills();
    void a_held_page_zoomed_in_draws_its_samples();
};

void TestEndToEnd::measures_echoes_records_and_stops()
{
    StreamingDevice session;
    QVERIFY(start_streaming(session));
    QTemporaryDir& dir = session.dir;
    PseudoTerminal& device = session.device;
    Program& app = session.app;
    const int& sent = session.sent;
    QTimer& stream = session.stream;

    click_start(app);
    QTRY_VERIFY_WITH_TIMEOUT(samples(app).size() >= 20, deadline_ms);
    click_stop(app);
    // Stopped: the echo stays still for two seconds while the device goes on.
    QVERIFY2(wait_for_quiet_echo(app, 2000), "the echo did not stop after Stop");
    const int sent_when_stopped = sent;
    QTRY_VERIFY_WITH_TIMEOUT(sent >= sent_when_stopped + 50, deadline_ms);
    stream.stop();

    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());

    const QStringList console = lines_of(app.out);
    // The answers come from a pipe: each prompt line is ended, so the first
    // sample stands on a line of its own.
    QCOMPARE(console[0], "Enter your COM port number: (Example format: COM3)");
    QCOMPARE(console[1], "COM port number: ");
    QCOMPARE(console[2], "Enter your Baud Rate: (Example format: 9600)");
    QCOMPARE(console[3], "Baud Rate:");
    QVERIFY(QRegularExpression("^[0-9]+\\.0 0\\.5 -1\\.0$").match(console[4]).hasMatch());

    // Every line taken is one consecutive reading of the device, echoed and
    // recorded under consecutive numbers, none after Stop.
    const QStringList out = samples(app);
    const int first = out.first().section('.', 0, 0).toInt();
    QVERIFY(first >= 1);
    const QStringList x_log = log_lines(QDir(dir.path()), "data_x.txt");
    const QStringList y_log = log_lines(QDir(dir.path()), "data_y.txt");
    const QStringList z_log = log_lines(QDir(dir.path()), "data_z.txt");
    QCOMPARE(x_log.size(), out.size());
    QCOMPARE(y_log.size(), out.size());
    QCOMPARE(z_log.size(), out.size());
    for (int i = 0; i < out.size(); ++i) {
        const int k = first + i;
        QCOMPARE(out[i], QString("%1.0 0.5 -1.0").arg(k));
        QCOMPARE(x_log[i], QString("%1\t%2.0").arg(i + 1).arg(k));
        QCOMPARE(y_log[i], QString("%1\t0.5").arg(i + 1));
        QCOMPARE(z_log[i], QString("%1\t-1.0").arg(i + 1));
    }
    QVERIFY(first + out.size() - 1 <= sent_when_stopped);

    // The run's time file: measuring began at sample 1 and ended at the last
    // one taken, and a sample's time was marked in between.
    QList<qlonglong> marks;
    QCOMPARE(time_events(QDir(dir.path()), &marks), QStringList({"1 start", QString("%1 stop").arg(out.size())}));
    QVERIFY(!marks.isEmpty());
    for (qlonglong number : marks)
        QVERIFY2(number >= 1 && number <= out.size(), qPrintable(QString::number(number)));
    close_pseudo_terminal(device);
}

// The lines the device firmware sends (the simulated device in its firmware
// mode): every one is a reading in counts of the part, none a fallback.
void TestEndToEnd::the_device_firmwares_lines()
{
    QTemporaryDir dir;
    QProcess sim;
    const QString port = start_sim(sim, {"--adxl357"});
    QVERIFY(!port.isEmpty());
    Program app;
    start_program(app, dir.path(), port.toLocal8Bit() + "\n115200\n");
    QVERIFY(wait_for_window(app));
    // Pressed again should the first press come before the buttons stand.
    QVERIFY(wait_until([&] {
        click_start(app);
        return wait_until([&] { return samples(app).size() >= 50; }, 1000);
    }));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    sim.terminate();
    sim.waitForFinished(deadline_ms);

    const QRegularExpression line(R"(^-?\d+\.\d{1,6} -?\d+\.\d{1,6} -?\d+\.\d{1,6}$)");
    for (const QString& sample : samples(app)) {
        QVERIFY2(line.match(sample).hasMatch(), qPrintable(sample));
        const double z = sample.section(' ', 2, 2).toDouble();
        QVERIFY2(z > 0.9 && z < 1.1, qPrintable(sample));  // 1 g, not a fallback
        for (int axis = 0; axis < 3; ++axis) {
            // Six digits after the point hold a count of 1/51200 g to within 0.026.
            const double counts = sample.section(' ', axis, axis).toDouble() * 51200;
            QVERIFY2(std::fabs(counts - std::round(counts)) < 0.03, qPrintable(sample));
        }
    }
    check_logs_match_echo(app, dir.path());
}

void TestEndToEnd::the_last_runs_logs_are_kept_until_the_port_opens_data()
{
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal");  // sent at the first question, or 0
    QTest::addColumn<QString>("said");  // the first message
    QTest::newRow("end of input at the first question") << QByteArray() << QStringList() << 0
                                                         << "end of input: no serial port given";
    QTest::newRow("end of input at the second question") << QByteArray("/dev/ttyS0\n") << QStringList() << 0
                                                          << "end of input: no baud rate given";
    QTest::newRow("a wrong port") << QByteArray("/dev/ttyNOSUCH9\n115200\n") << QStringList() << 0
                                  << "cannot open serial port \"/dev/ttyNOSUCH9\": No such file or directory";
    QTest::newRow("--port naming no port") << QByteArray() << QStringList{"--port", "/dev/nonexistent", "--baud", "9600"}
                                           << 0 << "cannot open serial port \"/dev/nonexistent\": No such file or directory";
    QTest::newRow("Ctrl+C at the first question") << QByteArray() << QStringList() << int(SIGINT) << "";
}

// A typo in the port name used to wipe the last run's records before the
// port was even tried.
void TestEndToEnd::the_last_runs_logs_are_kept_until_the_port_opens()
{
    QFETCH(QByteArray, answers);
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QByteArray records[3] = {"1\t0.5\n2\t0.25\n", "1\t-1.0\n2\t0.0\n", "1\t1e-05\n2\t2.0\n"};
    const char* names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
    for (int axis = 0; axis < 3; ++axis) {
        QFile old(QDir(dir.path()).filePath(names[axis]));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(records[axis]);
    }

    Program app;
    start_program(app, dir.path(), answers, arguments.isEmpty() ? QString() : qEnvironmentVariable("ACCEL_PLOT"),
                  arguments);
    if (signal != 0) {
        QVERIFY(wait_until([&] { pump(app); return app.out.contains("COM port number: "); }));
        ::kill(pid_t(app.process.processId()), signal);
    } else {
        app.process.closeWriteChannel();
    }
    QVERIFY(app.process.waitForFinished(deadline_ms));
    if (signal == 0) {
        QCOMPARE(app.process.exitCode(), 1);
        QVERIFY(!messages(app).isEmpty());
        QVERIFY2(messages(app).first().startsWith(said), qPrintable(messages(app).join('\n')));
    }
    for (int axis = 0; axis < 3; ++axis) {
        QFile log(QDir(dir.path()).filePath(names[axis]));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), records[axis]);
    }
}

// Once the port is open the logs are the new run's, measured or not.
void TestEndToEnd::a_run_that_never_measures_empties_the_logs()
{
    QTemporaryDir dir;
    QFile old(QDir(dir.path()).filePath("data_x.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("1\t0.5\n");
    old.close();
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n9600\n");
    QVERIFY(wait_for_window(app, &device));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    for (const char* name : {"data_x.txt", "data_y.txt", "data_z.txt"}) {
        QFileInfo log(QDir(dir.path()).filePath(name));
        QVERIFY2(log.exists(), name);
        QCOMPARE(log.size(), 0);
    }
    close_pseudo_terminal(device);
}

void TestEndToEnd::a_port_that_will_not_open_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such device") << QByteArray("/dev/ttyNOSUCH9") << "/dev/ttyNOSUCH9" << "No such file or directory";
    QTest::newRow("the Windows example") << QByteArray("COM3") << "COM3" << "No such file or directory";
    QTest::newRow("blanks typed around the name") << QByteArray(" /dev/ttyNOSUCH9 ") << " /dev/ttyNOSUCH9 " << "";
    QTest::newRow("an empty answer") << QByteArray("") << "" << "no port name was given";
    // These used to say "Inappropriate ioctl for device".
    QTest::newRow("the null device") << QByteArray("/dev/null") << "/dev/null" << "it is not a serial port";
    QTest::newRow("a file") << QByteArray("/etc/passwd") << "/etc/passwd" << "it is not a serial port but a file";
    QTest::newRow("a folder") << QByteArray("/") << "/" << "it is not a serial port but a folder";
}

// The quoted name and why, then the ports this machine has; status 1.
void TestEndToEnd::a_port_that_will_not_open()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, port);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    Program app;
    start_program(app, dir.path(), answer + "\n9600\n");
    app.process.closeWriteChannel();
    check_cannot_open(app, port, reason);
}

namespace {

// What a panel's line covers in each pixel column of the window's picture:
// the topmost and bottommost row of its colour, or -1.
struct Columns {
    QVector<int> top, bottom;
    int first = -1, last = -1;  // the line's leftmost and rightmost columns
};

Columns line_columns(const QImage& picture, const QRect& panel, bool (*colour)(QRgb))
{
    Columns columns;
    const QRect inside = panel.adjusted(3, 3, -3, -3);
    for (int x = inside.left(); x <= inside.right(); ++x) {
        int top = -1, bottom = -1;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (!colour(picture.pixel(x, y)))
                continue;
            if (top < 0)
                top = y;
            bottom = y;
        }
        columns.top << top;
        columns.bottom << bottom;
        if (top >= 0) {
            if (columns.first < 0)
                columns.first = columns.top.size() - 1;
            columns.last = columns.top.size() - 1;
        }
    }
    return columns;
}

// Lines sent at 4000 a second from a timer every 5 ms, paced by the time
// since it started, while the test waits: line_of(k) for k from 0.
struct PacedLines {
    QTimer timer;
    QElapsedTimer clock;
    int sent = 0;
};

void pace_at_4000(PacedLines& paced, const PseudoTerminal& device, int lines, std::function<std::string(int)> line_of)
{
    paced.clock.start();
    QObject::connect(&paced.timer, &QTimer::timeout, [&paced, &device, lines, line_of] {
        std::string bytes;
        for (; paced.sent < std::min<qint64>(lines, paced.clock.elapsed() * 4); ++paced.sent)
            bytes += line_of(paced.sent);
        write_bytes(device, bytes);
    });
    paced.timer.start(5);
}

bool red(QRgb c) { return qRed(c) - std::max(qGreen(c), qBlue(c)) > 60; }
bool blue(QRgb c) { return qBlue(c) - std::max(qRed(c), qGreen(c)) > 60; }
bool green(QRgb c) { return qGreen(c) - std::max(qRed(c), qBlue(c)) > 40; }

// A flat line at 4000 lines a second with a spike of one sample at
// spike_at: up in X, down in Y, up in Z.
void stream_spikes(PacedLines& stream, const PseudoTerminal& device, int lines, const int (&spike_at)[3])
{
    pace_at_4000(stream, device, lines, [spike_at](int sent) {
        const int k = sent + 1;
        return std::string(k == spike_at[0] ? "1.5 0 0\n" : k == spike_at[1] ? "0 -1.5 0\n" : k == spike_at[2] ? "0 0 1.5\n" : "0 0 0\n");
    });
}

// The window closed: the program ends well, having said nothing, and every
// echoed sample is in the logs.
void close_with_every_sample_logged(Program& app, const QString& folder)
{
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());
    check_logs_match_echo(app, folder);
}

// The window's picture once the newest sample is drawn: once the X line
// reaches as far right as it will, and has for a moment.
QImage settled_picture(const Program& app, const QRect& x_panel)
{
    QImage picture;
    int reach = -1, same = 0;
    const bool settled = wait_until([&] {
        picture = QGuiApplication::primaryScreen()->grabWindow(app.window.toULongLong(nullptr, 0)).toImage();
        const int last = line_columns(picture, x_panel, red).last;
        same = last == reach ? same + 1 : 0;
        reach = last;
        QTest::qWait(100);
        return same >= 3;
    });
    if (!settled)
        return QImage();
    if (qEnvironmentVariableIsSet("SAVE_PICTURE"))
        picture.save(qEnvironmentVariable("SAVE_PICTURE"));
    return picture;
}

// A page begun with `synced` samples, then `lines` more with a spike of one
// sample at spike_at[axis] in each axis: each panel's spike in the picture
// at its own sample's column, give or take `slack` columns.
void check_spikes(const QImage& picture, const QRect (&panels)[3], int synced, int lines, const int (&spike_at)[3],
                  int slack)
{
    QVERIFY(!picture.isNull());
    bool (*colours[3])(QRgb) = {red, blue, green};
    const double newest = synced + lines - 1;  // x of the newest sample
    for (int axis = 0; axis < 3; ++axis) {
        const Columns line = line_columns(picture, panels[axis], colours[axis]);
        QVERIFY2(line.first >= 0, qPrintable(QString("panel %1 shows no line").arg(axis)));
        // The sample at x lies at first + x / newest of the line's width.
        auto column_of = [&](double x) { return line.first + x / newest * (line.last - line.first); };
        const int expected = int(std::lround(column_of(synced + spike_at[axis] - 1)));
        // Tall columns: a 1.5 g spike is about a third of the panel's height;
        // the flat line a pixel or two. The sync lines (5 g, off the scale,
        // so marked) sit at the left edge.
        QVector<int> tall;
        for (int c = int(column_of(synced)) + 8; c <= line.last; ++c)
            if (line.top[c] >= 0 && line.bottom[c] - line.top[c] > panels[axis].height() / 7)
                tall << c;
        QVERIFY2(!tall.isEmpty(), qPrintable(QString("panel %1: no spike").arg(axis)));
        QVERIFY2(tall.first() >= expected - slack && tall.last() <= expected + slack && tall.size() <= slack + 1,
                 qPrintable(QString("panel %1: spike at columns %2 to %3, its sample at %4")
                                .arg(axis).arg(tall.first()).arg(tall.last()).arg(expected)));
    }
}

}

// A page of 4000 at 4000 lines/s: a second a page, drawn by pixel columns.
// A spike of a single sample shows, at its own column, in each panel.
void TestEndToEnd::a_long_page_shows_every_spike_at_its_column()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n115200\n", qEnvironmentVariable("ACCEL_PLOT"),
                  {"--page", "4000"});
    QVERIFY(wait_for_window(app, &device));
    QVERIFY(start_measuring(app, device));
    const int synced = int(samples(app).size());  // the sync lines, at the page's left edge

    // 3500 lines at 4000 a second, on the page's first 3500 + synced places:
    // a flat line with one sample up in X, one down in Y and one up in Z.
    constexpr int lines = 3500;
    const int spike_at[3] = {1000, 2000, 3000};
    PacedLines stream;
    stream_spikes(stream, device, lines, spike_at);
    QTRY_VERIFY_WITH_TIMEOUT(samples(app).size() == synced + lines, deadline_ms);
    stream.timer.stop();

    const QRect panels[3] = {{10, 10, 400, 220}, {10, 240, 400, 220}, {440, 10, 400, 220}};
    check_spikes(settled_picture(app, panels[0]), panels, synced, lines, spike_at, 2);
    if (!QTest::currentTestFailed())
        close_with_every_sample_logged(app, dir.path());
}

// Opened at 1600 by 1000 and resized to 1920 by 1080 while 4000 lines/s
// stream on a page of 4000: every line echoed and logged once, the panels
// sharing the new room, and the spikes sent before and after the resize
// each at its column of the page drawn at the new width.
void TestEndToEnd::a_window_resized_while_streaming_keeps_every_sample()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n115200\n", qEnvironmentVariable("ACCEL_PLOT"),
                  {"--page", "4000", "--size", "1600x1000"});
    QVERIFY(wait_for_window(app, &device));
    QVERIFY(start_measuring(app, device));
    const int synced = int(samples(app).size());
    constexpr int lines = 3500;
    const int spike_at[3] = {1000, 2000, 3000};
    PacedLines stream;
    stream_spikes(stream, device, lines, spike_at);
    // Resized once the first spike is in and before the second is sent.
    QTRY_VERIFY_WITH_TIMEOUT(samples(app).size() >= synced + spike_at[0] + 100, deadline_ms);
    QVERIFY(stream.sent < spike_at[1]);
    resize_window(app, 1920, 1080);
    QTRY_VERIFY_WITH_TIMEOUT(samples(app).size() == synced + lines, deadline_ms);
    stream.timer.stop();
    QCOMPARE(QGuiApplication::primaryScreen()->grabWindow(app.window.toULongLong(nullptr, 0)).size(), QSize(1920, 1080));
    // The places the layout gives 1920 by 1080.
    const QRect panels[3] = {{10, 10, 910, 460}, {10, 480, 910, 460}, {950, 10, 910, 460}};
    // The first spike's column was made at the old width: a column of it
    // spans about two of the new.
    check_spikes(settled_picture(app, panels[0]), panels, synced, lines, spike_at, 3);
    if (!QTest::currentTestFailed())
        close_with_every_sample_logged(app, dir.path());
}

// The spectrum view of a device sending a tone on each axis at 4000 lines/s:
// each panel's line highest at its tone's column, at the rate measured from
// the lines' arrival; every line echoed once, in order, and logged.
void TestEndToEnd::a_tone_shows_its_peak_at_its_frequency()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n115200\n", qEnvironmentVariable("ACCEL_PLOT"),
                  {"--spectrum"});
    QVERIFY(wait_for_window(app, &device));
    QVERIFY(start_measuring(app, device));
    const int synced = int(samples(app).size());

    constexpr int lines = 40000;  // ten seconds
    const double tone_hz[3] = {500, 1250, 1750};
    PacedLines stream;
    pace_at_4000(stream, device, lines, [&tone_hz](int sent) {
        const double t = sent / 4000.0;
        char line[64];
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", 0.2 * std::sin(2 * M_PI * tone_hz[0] * t),
                      -0.02 + 0.1 * std::sin(2 * M_PI * tone_hz[1] * t), 1 + 0.05 * std::sin(2 * M_PI * tone_hz[2] * t));
        return std::string(line);
    });

    // From 0 to half the rate across: the tone's column is its share of it.
    const QRect panels[3] = {{10, 10, 400, 220}, {10, 240, 400, 220}, {440, 10, 400, 220}};
    bool (*colours[3])(QRgb) = {red, blue, green};
    QString found;
    auto peaks_in_place = [&] {
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(app.window.toULongLong(nullptr, 0)).toImage();
        found.clear();
        bool all = true;
        for (int axis = 0; axis < 3; ++axis) {
            const Columns line = line_columns(picture, panels[axis], colours[axis]);
            int highest = -1;
            for (int c = line.first; c >= 0 && c <= line.last; ++c)
                if (line.top[c] >= 0 && (highest < 0 || line.top[c] < line.top[highest]))
                    highest = c;
            const double expected = line.first + tone_hz[axis] / 2000 * (line.last - line.first);
            found += QString(" panel %1: highest at column %2, the tone's is %3;").arg(axis).arg(highest).arg(expected);
            all = all && highest >= 0 && std::abs(highest - expected) <= 3;
        }
        return all;
    };
    QVERIFY2(wait_until([&] {
        QTest::qWait(100);
        return peaks_in_place();
    }), qPrintable(found));
    QTRY_VERIFY_WITH_TIMEOUT(samples(app).size() == synced + lines, deadline_ms);
    stream.timer.stop();
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(messages(app), QStringList());
    check_logs_match_echo(app, dir.path());
}

// The spectrogram view of a device at 4000 lines/s with the default segment
// of 4096 (one each 0.512 s): before the first segment no cell is drawn,
// and after 12 s at least nine columns in ten of the X panel's plot area
// hold cells (one in about fifteen did, each segment a one-pixel line).
void TestEndToEnd::the_live_spectrogram_fills()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n115200\n", qEnvironmentVariable("ACCEL_PLOT"),
                  {"--spectrogram"});
    QVERIFY(wait_for_window(app, &device));
    QVERIFY(start_measuring(app, device));
    const int synced = int(samples(app).size());
    auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(app.window.toULongLong(nullptr, 0)).toImage();
    };
    // Well inside the X panel's plot area (the panel is 10, 10, 400, 220;
    // its frequency labels at the left, its colour scale at the right).
    const QRect inside(90, 50, 200, 120);
    const QImage before = grab();
    // Columns where a cell is drawn: pixels that the panel's background
    // before data did not have.
    auto filled = [&](const QImage& picture) {
        int columns = 0;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            bool cell = false;
            for (int y = inside.top(); y <= inside.bottom() && !cell; ++y)
                cell = picture.pixel(x, y) != before.pixel(x, y);
            columns += cell;
        }
        return columns;
    };
    // The background is one colour: no cell of the scale's top before data.
    const QRgb background = before.pixel(inside.center());
    for (int x = inside.left(); x <= inside.right(); x += 7)
        for (int y = inside.top(); y <= inside.bottom(); y += 7)
            QCOMPARE(before.pixel(x, y), background);

    constexpr int lines = 48000;  // twelve seconds
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 0.01);
    PacedLines stream;
    pace_at_4000(stream, device, lines, [&](int) {
        char line[64];
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", noise(random), noise(random), 1 + noise(random));
        return std::string(line);
    });
    QTRY_VERIFY_WITH_TIMEOUT(samples(app).size() == synced + lines, 2 * deadline_ms);
    stream.timer.stop();
    int columns = 0;
    QVERIFY2(wait_until([&] {
        QTest::qWait(100);
        columns = filled(grab());
        return columns >= inside.width() * 9 / 10;
    }), qPrintable(QString("%1 of %2 columns filled").arg(columns).arg(inside.width())));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    check_logs_match_echo(app, dir.path());
}

// A page of 4000 held and zoomed in with the wheel until a pixel column
// holds at most a sample, in a real window: X zigzags by a whole g from
// one sample to the next, and the panel draws the samples themselves (the
// line crosses most of the swing in nearly every pixel column), not the
// page's columns of about twelve samples magnified (a tall bar every
// twenty pixels or so, joined flat).
void TestEndToEnd::a_held_page_zoomed_in_draws_its_samples()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    Program app;
    start_program(app, dir.path(), QByteArray::fromStdString(device.path) + "\n115200\n", qEnvironmentVariable("ACCEL_PLOT"),
                  {"--page", "4000"});
    QVERIFY(wait_for_window(app, &device));
    QVERIFY(start_measuring(app, device));
    const int synced = int(samples(app).size());
    constexpr int lines = 3500;
    PacedLines stream;
    pace_at_4000(stream, device, lines, [](int sent) { return std::string(sent % 2 ? "-0.5 0 0\n" : "0.5 0 0\n"); });
    QTRY_VERIFY_WITH_TIMEOUT(samples(app).size() == synced + lines, deadline_ms);
    stream.timer.stop();
    const QRect x_panel(10, 10, 400, 220);
    const QImage page = settled_picture(app, x_panel);
    QVERIFY(!page.isNull());
    // The swing from -0.5 to 0.5 g, as tall as most of the page's columns
    // draw it (the sync lines, off the scale, at its left edge).
    const Columns whole = line_columns(page, x_panel, red);
    QVector<int> heights;
    for (int c = whole.first; c >= 0 && c <= whole.last; ++c)
        heights << whole.bottom[c] - whole.top[c];
    std::sort(heights.begin(), heights.end());
    const int swing = heights.isEmpty() ? 0 : heights[heights.size() / 2];
    QVERIFY2(swing > 20, qPrintable(QString("a swing of %1 pixels").arg(swing)));

    // Held with a click, then thirteen steps of the wheel in about the
    // middle of the line: about 220 of the page's samples across.
    const QString x = QString::number(x_panel.left() + (whole.first + whole.last) / 2), y = QString::number(x_panel.center().y());
    QProcess::execute("xdotool", {"mousemove", "--window", app.window, x, y, "click", "1"});
    QProcess::execute("xdotool", {"mousemove", "--window", app.window, x, y, "click", "--repeat", "13", "--delay", "30", "4"});
    auto grab = [&] { return QGuiApplication::primaryScreen()->grabWindow(app.window.toULongLong(nullptr, 0)).toImage(); };
    int tall = 0, across = 0;
    QVERIFY2(wait_until([&] {
        QTest::qWait(100);
        const Columns line = line_columns(grab(), x_panel, red);
        tall = across = 0;
        for (int c = line.first; c >= 0 && c <= line.last; ++c, ++across)
            tall += line.bottom[c] - line.top[c] >= swing / 3;
        return across > 200 && tall >= across * 8 / 10;
    }), qPrintable(QString("%1 of %2 columns cross a third of the swing").arg(tall).arg(across)));
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    check_logs_match_echo(app, dir.path());
}

// A run with a Stop in it, then looked at again: --info tells the pause
// after the last sample before it, and --csv's times jump across it while
// the samples' numbers go on.
void TestEndToEnd::a_run_with_a_stop_reviewed_in_time()
{
    StreamingDevice session;
    QVERIFY(start_streaming(session));
    QTemporaryDir& dir = session.dir;
    PseudoTerminal& device = session.device;
    Program& app = session.app;
    QTimer& stream = session.stream;
    // Each stretch long enough for two marks of a sample's time, a second
    // apart, however late the first comes.
    click_start(app);
    QVERIFY(wait_until([&] { return samples(app).size() >= 300; }));
    click_stop(app);
    QVERIFY(wait_for_quiet_echo(app, 1000));
    const int before = int(samples(app).size());
    click_start(app);
    QVERIFY(wait_until([&] { return samples(app).size() >= before + 300; }));
    stream.stop();
    QVERIFY(close_window(app));
    QCOMPARE(app.process.exitCode(), 0);
    close_pseudo_terminal(device);
    const int taken = int(samples(app).size());
    QCOMPARE(time_events(QDir(dir.path())), QStringList({"1 start", QString("%1 stop").arg(before),
                                                        QString("%1 start").arg(before + 1), QString("%1 stop").arg(taken)}));

    QProcess info;
    info.start(qEnvironmentVariable("ACCEL_PLOT"), {"--review", dir.path(), "--info", "--no-cache"});
    QVERIFY(info.waitForFinished(60000));
    QCOMPARE(info.exitCode(), 0);
    const QStringList said = QString::fromLocal8Bit(info.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(said.value(0), QString("samples 1 to %1: %1 in all three logs").arg(taken));
    QVERIFY2(said.filter(QRegularExpression(QString("^pause after sample %1: [0-9]+\\.[0-9]{3} s \\(stop then start\\)$").arg(before)))
                 .size() == 1,
             qPrintable(said.join('\n')));
    QVERIFY2(said.filter(QRegularExpression("^rate [0-9.]+ Hz \\(measured over")).size() == 1, qPrintable(said.join('\n')));

    const QString csv = QDir(dir.path()).filePath("run.csv");
    QProcess rows;
    rows.start(qEnvironmentVariable("ACCEL_PLOT"),
               {"--review", dir.path(), "--csv", csv, "--from", QString::number(before - 1), "--to", QString::number(before + 2)});
    QVERIFY(rows.waitForFinished(60000));
    QCOMPARE(rows.exitCode(), 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QString("sample,time_s,x,y,z"));
    double previous = -1;
    const double pause = said.filter("pause after").value(0).section(": ", 1).section(' ', 0, 0).toDouble();
    for (int i = 1; i < 5; ++i) {
        const QStringList fields = lines[i].split(',');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0].toInt(), before - 2 + i);
        QCOMPARE(fields.mid(3), QStringList({"0.5", "-1.0"}));
        const double t = fields[1].toDouble();
        QVERIFY(t > previous);
        // Across the Stop the time goes on by at least the pause.
        if (i == 3)
            QVERIFY2(t - previous >= pause, qPrintable(lines.join(' ')));
        previous = t;
    }

    // Its picture: on the time axis the Stop takes its share of the run's
    // time, with no line across it. Y's line lies at 0.5 g.
    const QString png = QDir(dir.path()).filePath("run.png");
    QProcess picture;
    picture.start(qEnvironmentVariable("ACCEL_PLOT"), {"--review", dir.path(), "--png", png});
    QVERIFY(picture.waitForFinished(60000));
    QCOMPARE(picture.exitCode(), 0);
    const QStringList times = csv_times(dir.path(), {1, before, before + 1, taken});
    QCOMPARE(times.size(), 4);
    const double jump = times[2].toDouble() - times[1].toDouble(), whole = times[3].toDouble() - times[0].toDouble();
    const LineSpan span = line_span(QImage(png), QRect(10, 250, 400, 180), LineColour::blue);
    QVERIFY2(span.first >= 0, "no Y line in the picture");
    const double expected = jump / whole * (span.last - span.first);
    QVERIFY2(std::abs(span.widest_gap - expected) <= 0.1 * (span.last - span.first) + 4,
             qPrintable(QString("the Stop spans %1 pixels; %2 of %3 s would be %4")
                            .arg(span.widest_gap).arg(jump).arg(whole).arg(expected)));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
