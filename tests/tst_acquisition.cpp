// The tick, Start and Stop in process, against a pseudo-terminal device.
#include "acquisition/serial_port/serial_link.h"
#include "display/axis_ticks.h"
#include "display/panels/main_window.h"
#include "control/run.h"
#include "control/bring_up.h"
#include "control/run_tick.h"
#include "pseudo_terminal.h"
#include "run_on_port.h"
#include "steady_ms.h"

#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>
#include <qcustomplot.h>

#include <atomic>
#include <cstring>
#include <memory>

#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QString echoed(const std::ostringstream& echo)
{
    return QString::fromStdString(echo.str());
}

QStringList log_lines(const char* name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing>"};
    QStringList lines = QString::fromLatin1(file.readAll()).split('\n');
    lines.removeAll(QString());
    return lines;
}

}

class TestAcquisition : public QObject {
    Q_OBJECT
    QString home;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Run> run;
    std::unique_ptr<QWidget> window;
    std::ostringstream echo;
    std::ostringstream messages;
    PseudoTerminal device;

    // Starts the program on `port` as start-up would after the dialogue.
    bool bring_up_on(const std::string& port, SampleNumber page = page_width)
    {
        run = std::make_unique<Run>();
        window = run_on_port(*run, port, echo, messages, page);
        return window != nullptr;
    }

    // What was said, less the note that a sample is off the plots' scale:
    // numbered test lines carry their number in X, far off it.
    std::string said_text() const
    {
        std::string text = messages.str();
        const std::size_t at = text.find(" is off the plots' scale (");
        if (at != std::string::npos) {
            const std::size_t start = text.rfind('\n', at);
            const std::size_t from = start == std::string::npos ? 0 : start + 1;
            text.erase(from, text.find('\n', at) + 1 - from);
        }
        return text;
    }
    // Waits until the logs' writer has written every sample taken.
    bool logs_written()
    {
        return QTest::qWaitFor([&] { return logs_lag(run->recorder).waiting == 0; }, 10000);
    }
    // Holds the tick so a test can run it by hand, one tick at a time.
    void hold_ticks() { ::hold_ticks(*run); }
    bool one_tick() { return tick_once(*run); }
    // Waits until the program has read `bytes` from the port since it opened,
    // taken or dropped.
    bool wait_read(long long bytes)
    {
        QDeadlineTimer deadline(10000);
        while (run->link.bytes_read + run->link.port->bytesAvailable() < bytes && !deadline.hasExpired())
            QTest::qWait(2);
        return run->link.bytes_read + run->link.port->bytesAvailable() >= bytes;
    }
    // Writes more than the pseudo-terminal holds, a piece at a time, each
    // read by Qt before the next is written.
    bool feed(const std::string& bytes)
    {
        for (std::size_t at = 0; at < bytes.size(); at += 2048) {
            const std::string piece = bytes.substr(at, 2048);
            const long long target = run->link.bytes_read + run->link.port->bytesAvailable() + (long long)piece.size();
            write_bytes(device, piece);
            if (!wait_read(target))
                return false;
        }
        return true;
    }
    // A device that was quiet since the port opened: its next byte begins a line.
    bool wait_out_quiet_gap()
    {
        QDeadlineTimer deadline(10000);
        auto quiet = [this] {
            return !run->link.awaiting_first_bytes
                || run->link.seen_quiet_ms - run->link.opened_ms >= quiet_gap_ms(run->link.settings.br);
        };
        while (!quiet() && !deadline.hasExpired())
            QTest::qWait(5);
        return quiet();
    }
    // Waits until the program has received `bytes` more bytes than it has taken.
    bool wait_received(qint64 bytes)
    {
        QDeadlineTimer deadline(10000);
        while (untaken_bytes(run->link) != bytes && !deadline.hasExpired())
            QTest::qWait(2);
        return untaken_bytes(run->link) == bytes;
    }

private slots:
    void init();
    void cleanup();
    void buttons_placed_450_pixels_apart();
    void the_status_says_the_runs_state();
    void a_held_picture_stays_while_samples_go_on();
    void a_held_picture_is_moved_about_and_read_data();
    void a_held_picture_is_moved_about_and_read();
    void a_held_page_zoomed_in_draws_its_samples();
    void the_spectrum_view_loses_no_sample();
    void the_spectrogram_view_shows_the_last_seconds();
    void stopped_takes_nothing_and_start_drops_the_backlog();
    void each_tick_takes_every_whole_line_waiting();
    void numbering_carries_across_stop_and_start();
    void silence_takes_nothing_and_a_split_line_is_one_sample();
    void a_line_over_4096_bytes_is_one_sample();
    void a_sample_off_the_plots_scale_is_said_once();
    void no_line_sent_before_start_is_taken_data();
    void no_line_sent_before_start_is_taken();
    void start_drops_a_cut_line_data();
    void start_drops_a_cut_line();
    void start_drops_what_qt_and_the_device_queue_hold();
    void start_pressed_while_measuring_skips_no_line();
    void a_streaming_device_is_polled_and_a_quiet_one_heard();
    void stopped_drops_what_arrives_and_says_a_lost_device_at_once();
    void lines_ended_by_cr_lf_or_cr_lf_split_across_reads_data();
    void lines_ended_by_cr_lf_or_cr_lf_split_across_reads();
    void a_line_that_is_not_a_reading_is_said_data();
    void a_line_that_is_not_a_reading_is_said();
    void lines_received_before_the_device_went_away_are_all_taken();
    void start_pressed_during_a_stream_is_no_lost_device();
    void a_lost_device_is_measured_again_once_it_is_back();
    void port_that_will_not_open_is_reported();
    void start_pressed_before_the_port_is_open();
};

void TestAcquisition::init()
{
    home = QDir::currentPath();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(dir->path()));
    echo.str("");
    messages.str("");
    device = open_pseudo_terminal();
    QVERIFY(bring_up_on(device.path));
    QCOMPARE(QString::fromStdString(messages.str()), "");
    QVERIFY(wait_out_quiet_gap());
}

void TestAcquisition::cleanup()
{
    window.reset();
    run.reset();
    close_pseudo_terminal(device);
    QDir::setCurrent(home);
    dir.reset();
}

// Below the Z panel, a person watching can tell whether it measures and
// what comes.
void TestAcquisition::the_status_says_the_runs_state()
{
    QTRY_VERIFY_WITH_TIMEOUT(run->status->text().startsWith("stopped: 0 samples taken"), 10000);
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "0.5 -0.25 1\n0.25 -0.5 1\n");
    QTRY_VERIFY_WITH_TIMEOUT(run->status->text().startsWith("measuring: 2 samples taken, "), 10000);
    QTest::mouseClick(run->stop_button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(run->status->text().startsWith("stopped: 2 samples taken"), 10000);
    QCOMPARE(run->status->geometry(), QRect(450, 250, 390, 200));
}

// A click on a panel holds the picture to look at it; the echo, the logs
// and the numbering go on, and a second click (or the space bar) follows the
// newest page again.
void TestAcquisition::a_held_picture_stays_while_samples_go_on()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "0.5 0.5 0.5\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 1L, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(run->views.time.panel[0]->graph(0)->dataCount(), 1, 10000);

    QTest::mouseClick(run->views.time.panel[1], Qt::LeftButton, Qt::NoModifier, QPoint(200, 110));
    QVERIFY(run->views.time.held);
    QTRY_VERIFY_WITH_TIMEOUT(run->status->text().contains("\nheld: click a panel to follow again;\nthe wheel zooms, dragging moves, the pointer reads\n"), 10000);
    std::string lines;
    for (int k = 0; k < 150; ++k)
        lines += "1 2 3\n";
    write_bytes(device, lines);
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 151L, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(logs_lag(run->recorder).in_all, SampleNumber(151), 10000);
    QCOMPARE(echoed(echo).count('\n'), 151);
    QTest::qWait(100);  // frames that would have come
    QCOMPARE(run->views.time.panel[0]->graph(0)->dataCount(), 1);
    QCOMPARE(run->views.time.panel[0]->xAxis->range(), QCPRange(0, 100));
    QVERIFY(run->measuring.cond);

    // A drag across a panel is no click: the picture stays held.
    QTest::mousePress(run->views.time.panel[0], Qt::LeftButton, Qt::NoModifier, QPoint(150, 110));
    QTest::mouseRelease(run->views.time.panel[0], Qt::LeftButton, Qt::NoModifier, QPoint(250, 110));
    QVERIFY(run->views.time.held);

    QTest::keyClick(run->window, Qt::Key_Space);
    QVERIFY(!run->views.time.held);
    QTRY_COMPARE_WITH_TIMEOUT(run->views.time.panel[0]->xAxis->range(), QCPRange(100, 200), 10000);
    // Nor when following: only a click holds.
    QTest::mousePress(run->views.time.panel[2], Qt::LeftButton, Qt::NoModifier, QPoint(250, 110));
    QTest::mouseRelease(run->views.time.panel[2], Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    QVERIFY(!run->views.time.held);
    QCOMPARE((run->views.time.panel[0]->graph(0)->data()->constEnd() - 1)->key, 150.0);
    QTRY_VERIFY_WITH_TIMEOUT(!run->status->text().contains("held"), 10000);
}

// F shows each axis's spectrum of the last seconds, at the rate given,
// while every sample is echoed, logged and counted as ever; held, it stays;
// F again shows the time view's newest page.
void TestAcquisition::the_spectrum_view_loses_no_sample()
{
    run->measuring.spectrum = make_live_spectrum(256, 10, 4000);
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QTest::keyClick(run->window, Qt::Key_F);
    QCOMPARE(run->views.shown, int(spectrum_view));
    for (int axis = 0; axis < 3; ++axis) {
        QVERIFY(run->views.spectrum.panel[axis]->isVisible());
        QVERIFY(!run->views.time.panel[axis]->isVisible());
    }
    QTRY_VERIFY_WITH_TIMEOUT(run->status->text().contains("\nspectrum view (F: spectrogram, L: logarithmic frequency)\n"
                                                          "rate 4000 Hz, as given (--rate)\nwaiting for a segment of 256 samples"), 10000);
    // Before its first segment the panels measure nothing: no axes.
    QVERIFY(!run->views.spectrum.panel[0]->yAxis->visible());
    // A tone on X of `bins` of 15.625 Hz, as a device sends it: a hundred
    // lines at a time, each taken before the next, so the port's buffer never
    // fills while the test writes.
    auto send_tone = [this](int from, int count, double bins) {
        for (int k = from; k < from + count;) {
            std::string lines;
            for (const int end = std::min(from + count, k + 100); k < end; ++k)
                lines += QString("%1 0 1\n").arg(0.5 * std::sin(2 * M_PI * bins * k / 256), 0, 'f', 6).toStdString();
            write_bytes(device, lines);
            QDeadlineTimer deadline(10000);
            while (run->windows.plotno < k && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (run->windows.plotno < k)
                return false;
        }
        return true;
    };
    QVERIFY(send_tone(0, 2000, 32));
    QCOMPARE(run->windows.plotno, 2000L);
    QTRY_VERIFY_WITH_TIMEOUT(run->views.spectrum.panel[0]->yAxis->visible(), 10000);
    QVERIFY(logs_written());
    QCOMPARE(echoed(echo).count('\n'), 2000);
    QCOMPARE(log_lines("data_x.txt").size(), 2000);
    QCPGraph* x = run->views.spectrum.density[0];
    QTRY_VERIFY_WITH_TIMEOUT(x->dataCount() > 0, 10000);
    auto top_hz = [x] {
        double hz = -1, top = -1;
        for (auto point = x->data()->constBegin(); point != x->data()->constEnd(); ++point)
            if (point->value > top) {
                top = point->value;
                hz = point->key;
            }
        return hz;
    };
    QCOMPARE(top_hz(), 500.0);
    QTRY_VERIFY_WITH_TIMEOUT(run->status->text().contains(QRegularExpression("X RMS 354 mg; 10-[0-9]+ Hz: 354 mg, [0-9.]+ mm/s;"
                                                                             " peaks:\n  500 Hz 354 mg")),
                             10000);
    QVERIFY(run->status->text().contains("segments of 256 averaged"));
    // Nothing of the time view was drawn meanwhile.
    QCOMPARE(run->views.time.panel[0]->graph(0)->dataCount(), 0);

    // Held, the spectrum stays as it is while a tone of 1000 Hz comes.
    QTest::keyClick(run->window, Qt::Key_Space);
    QVERIFY(run->views.time.held);
    // More segments of it than of the first tone: the average's largest.
    QVERIFY(send_tone(2000, 4000, 64));
    QTest::qWait(100);  // frames that would have come
    QCOMPARE(top_hz(), 500.0);
    QTest::keyClick(run->window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(top_hz(), 1000.0, 10000);

    // F steps on through the spectrogram to the time view.
    QTest::keyClick(run->window, Qt::Key_F);
    QVERIFY(run->views.shown != spectrum_view);
    QCOMPARE(run->views.shown, int(spectrogram_view));
    QTest::keyClick(run->window, Qt::Key_F);
    QVERIFY(run->views.shown != spectrogram_view);
    QVERIFY(run->views.time.panel[0]->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(run->views.time.panel[0]->graph(0)->dataCount() > 0
                                 && (run->views.time.panel[0]->graph(0)->data()->constEnd() - 1)->key == 5999.0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(run->status->text().endsWith("\nF: each axis's spectrum"), 10000);
    QVERIFY(logs_written());
    QCOMPARE(echoed(echo).count('\n'), 6000);
}

// F twice shows each axis's spectrogram of the last seconds: a tone just
// sent lights its row at the right edge, and nothing far from it.
void TestAcquisition::the_spectrogram_view_shows_the_last_seconds()
{
    run->measuring.spectrum = make_live_spectrum(256, 10, 4000);
    run->measuring.spectrum.grid = make_live_grid(run->views.spectrogram.columns, run->views.spectrogram.rows, 10, 256, false);
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QTest::keyClick(run->window, Qt::Key_F);
    QTest::keyClick(run->window, Qt::Key_F);
    QCOMPARE(run->views.shown, int(spectrogram_view));
    QVERIFY(run->views.shown != spectrum_view);
    for (int axis = 0; axis < 3; ++axis) {
        QVERIFY(run->views.spectrogram.panel[axis]->isVisible());
        QVERIFY(!run->views.spectrum.panel[axis]->isVisible());
        QVERIFY(!run->views.time.panel[axis]->isVisible());
    }
    QTRY_VERIFY_WITH_TIMEOUT(run->status->text().contains("\nspectrogram view (F: time view, L: logarithmic frequency)\n"), 10000);
    // Live its axis and its title say what lies across alike.
    QCOMPARE(run->views.spectrogram.panel[0]->xAxis->label(), "seconds before now");
    QCOMPARE(run->views.spectrogram.panel[0]->yAxis->label(), "frequency (Hz)");
    QCOMPARE(qobject_cast<QCPTextElement*>(run->views.spectrogram.panel[0]->plotLayout()->element(0, 0))->text(),
             "X spectrogram: frequency (Hz) vs seconds before now");
    // Before the first segment no cell is drawn (they showed in the scale's
    // top colour): the panel's own background shows.
    {
        QCPColorMapData* before = static_cast<QCPColorMap*>(run->views.spectrogram.panel[0]->plottable(0))->data();
        for (int c = 0; c < before->keySize(); ++c)
            for (int r = 0; r < before->valueSize(); ++r)
                QVERIFY(std::isnan(before->cell(c, r)));
    }
    for (int k = 0; k < 2000;) {
        std::string lines;
        for (const int end = k + 100; k < end; ++k)
            lines += QString("%1 0 1\n").arg(0.5 * std::sin(2 * M_PI * 32 * k / 256), 0, 'f', 6).toStdString();
        write_bytes(device, lines);
        QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, long(k), 10000);
    }
    QCPColorMapData* x = static_cast<QCPColorMap*>(run->views.spectrogram.panel[0]->plottable(0))->data();
    QTRY_COMPARE_WITH_TIMEOUT(x->keySize(), run->views.spectrogram.columns, 10000);
    const int rows = x->valueSize(), columns = x->keySize();
    const int tone_row = rows * 500 / 2000;
    double newest_lit = -1;
    for (int c = 0; c < columns; ++c)
        if (x->cell(c, tone_row) > -40)
            newest_lit = c;
    QVERIFY2(newest_lit >= columns - 3, qPrintable(QString("the tone's newest column %1 of %2").arg(newest_lit).arg(columns)));
    const double far = x->cell(int(newest_lit), rows * 1500 / 2000);
    QVERIFY2(!(far > -80), qPrintable(QString("1500 Hz: %1 dB").arg(far)));
    QVERIFY(run->status->text().contains("colour: dB re 1 g\u00b2/Hz, -82 (the ADXL357's own noise) to "));

    QTest::keyClick(run->window, Qt::Key_F);
    QVERIFY(run->views.shown != spectrogram_view);
    QVERIFY(run->views.time.panel[0]->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(run->views.time.panel[0]->graph(0)->dataCount() > 0
                                 && (run->views.time.panel[0]->graph(0)->data()->constEnd() - 1)->key == 1999.0, 10000);
    QVERIFY(logs_written());
    QCOMPARE(echoed(echo).count('\n'), 2000);
}

void TestAcquisition::a_held_picture_is_moved_about_and_read_data()
{
    QTest::addColumn<SampleNumber>("page");
    QTest::addColumn<int>("samples");
    QTest::newRow("drawn by values") << SampleNumber(100) << 90;
    QTest::newRow("drawn by columns") << SampleNumber(2000) << 1900;
}

// While held, the wheel zooms and dragging moves within the held page, and
// the pointer reads the samples under it: sample n carries X n/1000, so a
// reading's numbers and values must agree.
void TestAcquisition::a_held_picture_is_moved_about_and_read()
{
    QFETCH(SampleNumber, page);
    QFETCH(int, samples);
    if (page != page_width) {
        window.reset();
        QVERIFY(bring_up_on(device.path, page));
        QVERIFY(wait_out_quiet_gap());
    }
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    auto sample_line = [](int n) { return QString("%1 %2 1\n").arg(n / 1000.0).arg(-n / 1000.0).toStdString(); };
    // Lines over more than a second, so the time file has the two marks that
    // time them, then the rest at once: all within seconds of the start,
    // though past the marks at the slow rate they came at.
    int sent = 0;
    auto marks = [this] {
        return std::count_if(run->measuring.time_events.begin(), run->measuring.time_events.end(),
                             [](const TimeEvent& e) { return e.mark == TimeMark::at; });
    };
    QDeadlineTimer deadline(20000);
    while (marks() < 2 && sent < samples / 2 && !deadline.hasExpired()) {
        write_bytes(device, sample_line(++sent));
        QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, SampleNumber(sent), 10000);
        QTest::qWait(50);
    }
    QVERIFY(marks() >= 2);
    std::string rest;
    while (sent < samples)
        rest += sample_line(++sent);
    QVERIFY(feed(rest));
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, SampleNumber(samples), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!run->views.time.undrawn && !run->views.time.unpainted, 10000);

    QCustomPlot* plot = run->views.time.panel[0];
    QCOMPARE(run->windows.by_columns, page > run->views.time.columns);
    QTest::mouseClick(run->views.time.panel[1], Qt::LeftButton, Qt::NoModifier, QPoint(200, 110));
    QVERIFY(run->views.time.held);
    QCOMPARE(plot->xAxis->range(), QCPRange(0, double(page)));
    auto pixel_of = [plot](double x) { return int(std::lround(plot->xAxis->coordToPixel(x))); };
    const QRegularExpression said("^samples? ([0-9,]+)(?: to ([0-9,]+))? at 0:00:0[0-9.]+: X ([-0-9.e]+)(?: to ([-0-9.e]+))?, "
                                  "Y ([-0-9.e]+)(?: to ([-0-9.e]+))?, Z 1$");
    // The reading under the pointer at sample `near`, checked against the
    // values it must carry.
    auto read_at = [&](double x) {
        QTest::mouseMove(plot, QPoint(pixel_of(x), 110));
        for (QCPItemStraightLine* cursor : run->held.cursor)
            if (!cursor->visible())
                return QString("no pointer line");
        const QString text = run->held.pointer->text();
        const QRegularExpressionMatch m = said.match(text);
        if (!m.hasMatch())
            return text;
        const int first = m.captured(1).remove(',').toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).remove(',').toInt();
        const QString low = QString::number(first / 1000.0), high = QString::number(last / 1000.0);
        if (m.captured(3) != low || (first != last && m.captured(4) != high)
            || m.captured(5) != QString::number(-last / 1000.0))
            return "values not those of the samples: " + text;
        // The pointer's sample is among those read.
        const int at = int(std::lround(plot->xAxis->pixelToCoord(pixel_of(x)))) + 1;
        if (at < first - 1 || at > last + 1 || last < first)
            return "not the samples under the pointer: " + text;
        return QString("ok");
    };
    QCOMPARE(read_at(samples / 3.0), QString("ok"));

    // One step of the wheel in: four fifths of the page, about the pointer.
    const double at = samples / 2.0;
    QWheelEvent wheel(QPointF(pixel_of(at), 110), plot->mapToGlobal(QPointF(pixel_of(at), 110)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    const QCPRange zoomed = plot->xAxis->range();
    QCOMPARE(zoomed.size(), std::round(0.8 * double(page)));
    QVERIFY(zoomed.lower > 0 && zoomed.lower < at && zoomed.upper > at);
    for (QCustomPlot* panel : run->views.time.panel)
        QCOMPARE(panel->xAxis->range(), zoomed);
    QCOMPARE(read_at(zoomed.lower + zoomed.size() / 4), QString("ok"));

    // Dragged left: later samples come into view, never past the page.
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, QPoint(250, 110));
    QTest::mouseMove(plot, QPoint(150, 110));
    QVERIFY(plot->xAxis->range().lower > zoomed.lower);
    QTest::mouseMove(plot, QPoint(-2000, 110));
    QCOMPARE(plot->xAxis->range(), QCPRange(0.2 * double(page), double(page)));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, QPoint(-2000, 110));
    QVERIFY(run->views.time.held);
    QCOMPARE(read_at(plot->xAxis->range().lower + 1), QString("ok"));

    // Following again: the newest page, with no pointer line or reading.
    QTest::keyClick(run->window, Qt::Key_Space);
    QVERIFY(!run->views.time.held);
    QVERIFY(run->held.pointer->text().isEmpty());
    for (QCPItemStraightLine* cursor : run->held.cursor)
        QVERIFY(!cursor->visible());
    QTRY_COMPARE_WITH_TIMEOUT(plot->xAxis->range(), QCPRange(0, double(page)), 10000);
}

// A page of 4000 held and zoomed in until a column holds at most a sample:
// the panels draw the samples themselves, read back from the logs (not the
// columns' spans of about ten samples each, a staircase), and the pointer
// reads one sample; zoomed out again, the page's columns.
void TestAcquisition::a_held_page_zoomed_in_draws_its_samples()
{
    constexpr SampleNumber page = 4000;
    constexpr int samples = 3900;
    window.reset();
    QVERIFY(bring_up_on(device.path, page));
    QVERIFY(wait_out_quiet_gap());
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    std::string lines;
    for (int n = 1; n <= samples; ++n)
        lines += QString("%1 %2 1\n").arg(n / 1000.0).arg(-n / 1000.0).toStdString();
    QVERIFY(feed(lines));
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, SampleNumber(samples), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!run->views.time.undrawn && !run->views.time.unpainted, 10000);
    QVERIFY(run->windows.by_columns);

    QCustomPlot* plot = run->views.time.panel[0];
    QTest::mouseClick(run->views.time.panel[1], Qt::LeftButton, Qt::NoModifier, QPoint(200, 110));
    QVERIFY(run->views.time.held);
    const int page_points = plot->graph(0)->dataCount();
    auto wheel = [&](double x, int steps) {
        const QPointF at(plot->xAxis->coordToPixel(x), 110);
        QWheelEvent event(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &event);
    };
    wheel(2000, 1);
    QVERIFY(!run->held.shows_samples);  // four fifths of the page: still many a column
    wheel(2000, 14);
    const QCPRange range = plot->xAxis->range();
    QVERIFY(range.size() <= run->views.time.columns);
    QTRY_VERIFY_WITH_TIMEOUT(run->held.shows_samples, 10000);
    // On every panel the line through the samples in view, each at its x
    // and with its values (sample n at x = n - 1 carries X n/1000).
    for (int axis = 0; axis < 3; ++axis) {
        const QSharedPointer<QCPGraphDataContainer> data = run->views.time.panel[axis]->graph(0)->data();
        QVERIFY(data->size() >= int(range.size()));
        double last_key = -1;
        for (const QCPGraphData& point : *data) {
            QCOMPARE(point.key, std::round(point.key));
            QVERIFY(point.key > last_key);
            last_key = point.key;
            const double n = point.key + 1;
            QCOMPARE(point.value, axis == 0 ? n / 1000 : axis == 1 ? -n / 1000 : 1.0);
        }
        QVERIFY(data->at(0)->key <= range.lower && last_key >= range.upper);
    }
    // The pointer reads the one sample under it.
    const int x = int(std::round(range.lower + range.size() / 3));
    QTest::mouseMove(plot, QPoint(int(std::lround(plot->xAxis->coordToPixel(x))), 110));
    QCOMPARE(run->held.pointer->text().section(':', 0, 0).section(" at ", 0, 0), "sample " + QString::fromStdString(grouped_digits(x + 1)));
    QVERIFY2(run->held.pointer->text().contains(QString(": X %1, Y %2, Z 1").arg((x + 1) / 1000.0).arg(-(x + 1) / 1000.0)),
             qPrintable(run->held.pointer->text()));

    // Zoomed out: the page's columns again, read as columns.
    wheel(x, -15);
    QVERIFY(!run->held.shows_samples);
    QCOMPARE(plot->graph(0)->dataCount(), page_points);
    QTest::keyClick(run->window, Qt::Key_Space);
    QVERIFY(!run->views.time.held);
}

void TestAcquisition::buttons_placed_450_pixels_apart()
{
    QCOMPARE(run->start_button->text(), "Start Measuring");
    QCOMPARE(run->stop_button->text(), "Stop Measuring");
    QCOMPARE(run->start_button->pos(), QPoint(50, 500));
    QCOMPARE(run->start_button->font().family(), "calibri");
    QCOMPARE(run->start_button->font().pointSize(), 12);
    QCOMPARE(run->stop_button->y(), 500);
    QCOMPARE(run->stop_button->x(), 50 + run->start_button->sizeHint().width() + 450);
    QCOMPARE(run->stop_button->x() - (run->start_button->x() + run->start_button->width()), 450);
}

void TestAcquisition::stopped_takes_nothing_and_start_drops_the_backlog()
{
    const std::string backlog = "9 9 9\r\n8 8 8\r\n";
    write_bytes(device, backlog);
    // Ticks keep running while stopped, dropping what arrives.
    QTRY_COMPARE_WITH_TIMEOUT(run->link.bytes_read, (long long)backlog.size(), 10000);
    QCOMPARE(untaken_bytes(run->link), 0LL);
    QCOMPARE(echoed(echo), "");
    QCOMPARE(run->windows.plotno, 0L);

    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->measuring.cond);
    QCOMPARE(untaken_bytes(run->link), 0LL);
    write_bytes(device, "0.5 -0.25 1\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(echoed(echo), "0.5 -0.25 1.0\n", 10000);

    // A second press while measuring changes nothing: what waits is taken.
    hold_ticks();
    write_bytes(device, "7 7 7\n");
    QVERIFY(wait_received(6));
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->measuring.cond);
    QCOMPARE(untaken_bytes(run->link), 6LL);
    one_tick();
    QCOMPARE(run->windows.plotno, 2L);
    QCOMPARE(echoed(echo), "0.5 -0.25 1.0\n7.0 7.0 7.0\n");
}

void TestAcquisition::each_tick_takes_every_whole_line_waiting()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    hold_ticks();
    const std::string lines = "1 1 1\n2 2 2\n3 3 3\n4 4";
    write_bytes(device, lines);
    QVERIFY(wait_received(qint64(lines.size())));
    // One tick takes them all, unless a loaded machine held it past its
    // budget: then the next takes the rest. A tick within its budget that
    // leaves a whole line is the fault.
    while (one_tick() && run->windows.plotno < 3) {
    }
    QCOMPARE(echoed(echo), "1.0 1.0 1.0\n2.0 2.0 2.0\n3.0 3.0 3.0\n");
    QCOMPARE(run->windows.plotno, 3L);
    QCOMPARE(run->measuring.convertedArray, (Sample{3, 3, 3}));
    QCOMPARE(untaken_bytes(run->link), 3LL);
    QVERIFY(logs_written());
    QCOMPARE(log_lines("data_y.txt"), QStringList({"1\t1.0", "2\t2.0", "3\t3.0"}));

    // Hundreds of thousands held at once (far more than any machine takes
    // in one tick's budget): taken over many ticks, in order.
    std::string many = " 4\n";
    QString expected = echoed(echo) + "4.0 4.0 4.0\n";
    const int last = 300000;
    for (int k = 5; k <= last; ++k) {
        many += std::to_string(k) + " 0 0\n";
        expected += QString("%1.0 0.0 0.0\n").arg(k);
    }
    QVERIFY(many.size() < room_left(run->link.received));
    std::memcpy(reserve_bytes(run->link.received, many.size()), many.data(), many.size());
    commit_bytes(run->link.received, many.size(), many.size());
    one_tick();
    QVERIFY2(run->windows.plotno < last, "one tick took every line: the budget was not kept");
    QVERIFY(run->windows.plotno > 3);
    for (int ticks = 0; run->windows.plotno < last && ticks < 100000; ++ticks)
        one_tick();
    QCOMPARE(run->windows.plotno, SampleNumber(last));
    QCOMPARE(echoed(echo), expected);
}

void TestAcquisition::numbering_carries_across_stop_and_start()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "0.1 0.2 0.3\n0.4 0.5 0.6\nnoise 1 2\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 3L, 10000);

    QTest::mouseClick(run->stop_button, Qt::LeftButton);
    QVERIFY(!run->measuring.cond);
    const long long read = run->link.bytes_read;
    write_bytes(device, "5 5 5\n");
    QVERIFY(wait_read(read + 6));
    QCOMPARE(run->windows.plotno, 3L);

    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "0.7 0.8 0.9\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 4L, 10000);

    QCOMPARE(echoed(echo), "0.1 0.2 0.3\n0.4 0.5 0.6\n0.0 1.0 2.0\n0.7 0.8 0.9\n");
    QVERIFY(logs_written());
    QCOMPARE(log_lines("data_x.txt"), QStringList({"1\t0.1", "2\t0.4", "3\t0.0", "4\t0.7"}));
    QCOMPARE(log_lines("data_y.txt"), QStringList({"1\t0.2", "2\t0.5", "3\t1.0", "4\t0.8"}));
    QCOMPARE(log_lines("data_z.txt"), QStringList({"1\t0.3", "2\t0.6", "3\t2.0", "4\t0.9"}));
}

void TestAcquisition::silence_takes_nothing_and_a_split_line_is_one_sample()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    hold_ticks();
    one_tick();
    one_tick();
    QCOMPARE(run->windows.plotno, 0L);

    write_bytes(device, "0.125 -1");
    QVERIFY(wait_received(8));
    one_tick();
    QCOMPARE(run->windows.plotno, 0L);

    write_bytes(device, ".5 0.75\r\n");
    QVERIFY(wait_received(17));
    one_tick();
    QCOMPARE(echoed(echo), "0.125 -1.5 0.75\n");
    QCOMPARE(run->windows.plotno, 1L);
}

// Used to become two samples, the second made up of the line's tail.
void TestAcquisition::a_line_over_4096_bytes_is_one_sample()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    hold_ticks();
    write_bytes(device, std::string(4094, ' ') + "10.25 0.5 0.75\n");
    QVERIFY(wait_received(4094 + 15));
    one_tick();
    one_tick();
    QCOMPARE(echoed(echo), "0.0 0.0 0.0\n");
    write_bytes(device, std::string(5000, '1'));
    QVERIFY(wait_received(5000));
    one_tick();
    one_tick();
    write_bytes(device, "111\n1 2 3\n");
    QVERIFY(wait_received(10));
    one_tick();
    one_tick();
    QCOMPARE(echoed(echo), "0.0 0.0 0.0\n0.0 0.0 0.0\n1.0 2.0 3.0\n");
    QCOMPARE(run->windows.plotno, 3L);
}

void TestAcquisition::start_drops_a_cut_line_data()
{
    QTest::addColumn<bool>("measuring");
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("echo");

    QTest::newRow("a quiet device: the first line after Start is whole")
        << false << QByteArray() << QByteArray("1 2 3\n") << "1.0 2.0 3.0\n";
    QTest::newRow("whole lines pending") << false << QByteArray("9 9 9\n8 8 8\n") << QByteArray("1 2 3\n")
                                         << "1.0 2.0 3.0\n";
    // Used to record 23 for X; the reading was 0.123.
    QTest::newRow("stopped, Start cuts a line") << false << QByteArray("0.1") << QByteArray("23 -0.456 0.998\n1 2 3\n")
                                                << "1.0 2.0 3.0\n";
    // Start while measuring used to drop the line in flight.
    QTest::newRow("measuring, Start cuts nothing")
        << true << QByteArray("4 4 4\n0.1") << QByteArray("23 -0.456 0.998\n1 2 3\n")
        << "4.0 4.0 4.0\n0.123 -0.456 0.998\n1.0 2.0 3.0\n";
}

void TestAcquisition::start_drops_a_cut_line()
{
    QFETCH(bool, measuring);
    QFETCH(QByteArray, pending);
    QFETCH(QByteArray, after);
    QFETCH(QString, echo);
    hold_ticks();
    if (measuring)
        QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, pending.toStdString());
    QVERIFY(wait_received(pending.size()));
    if (measuring)
        one_tick();
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    if (!measuring)
        QCOMPARE(untaken_bytes(run->link), 0LL);
    const long long held = untaken_bytes(run->link);
    write_bytes(device, after.toStdString());
    QVERIFY(wait_received(held + after.size()));
    for (int i = 0; i < 5; ++i)
        one_tick();
    QCOMPARE(echoed(this->echo), echo);
}

// More than Qt holds while stopped: the rest waits in the device's queue.
// Start drops both, and the rest of the line they cut when it comes.
void TestAcquisition::start_drops_what_qt_and_the_device_queue_hold()
{
    const std::string pattern = "9 9 9\n";
    const std::size_t qt_holds = 64 * 1024;
    const std::size_t total = qt_holds + 2003;  // ends in "9 9", within a line
    std::string stream;
    while (stream.size() < total + pattern.size())
        stream += pattern;
    // Ticks held: the event loop busy elsewhere, so nothing is dropped meanwhile.
    hold_ticks();
    std::size_t sent = 0;
    while (sent < qt_holds) {
        const std::size_t n = std::min<std::size_t>(4096, qt_holds - sent);
        write_bytes(device, stream.substr(sent, n));
        sent += n;
        QVERIFY(wait_received(qint64(sent)));
    }
    write_bytes(device, stream.substr(sent, total - sent));
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        int queued = 0;
        ::ioctl(run->link.port->handle(), FIONREAD, &queued);
        return queued == int(total - qt_holds);
    }(), 10000);
    QCOMPARE(untaken_bytes(run->link), qint64(qt_holds));

    hold_ticks();
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QCOMPARE(untaken_bytes(run->link), 0LL);
    const std::string rest = stream.substr(total, pattern.size() - total % pattern.size());
    QCOMPARE(rest, std::string(" 9\n"));
    write_bytes(device, rest + "1 2 3\n");
    QVERIFY(wait_received(qint64(rest.size() + 6)));
    for (int i = 0; i < 3; ++i)
        one_tick();
    QCOMPARE(echoed(echo), "1.0 2.0 3.0\n");
}

// Used to drop every line still waiting when the device hung up.
void TestAcquisition::lines_received_before_the_device_went_away_are_all_taken()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    hold_ticks();
    std::string lines;
    QString expected;
    for (int k = 1; k <= 200; ++k) {
        lines += std::to_string(k) + " 0.5 -1\r\n";
        expected += QString("%1.0 0.5 -1.0\n").arg(k);
    }
    write_bytes(device, lines + "201 0.5");
    QVERIFY(wait_received(qint64(lines.size() + 7)));
    one_tick();  // moves what Qt holds into the program's own buffer
    close_pseudo_terminal(device);
    QTRY_VERIFY_WITH_TIMEOUT(run->link.lost, 10000);

    // Taken over as many ticks as their budget needs (the first may have
    // taken them all); the loss said with the last line, not before.
    for (int ticks = 0; ticks < 400 && (ticks == 0 || run->windows.plotno < 200); ++ticks) {
        one_tick();
        QVERIFY2(run->windows.plotno == 200 || said_text().empty(),
                 qPrintable(QString("said at line %1").arg(run->windows.plotno)));
    }
    QCOMPARE(run->windows.plotno, 200L);
    QVERIFY(!run->measuring.cond);
    QVERIFY(!run->link.port->isOpen());
    QVERIFY(said_text().rfind("lost serial port " + device.path + ": ", 0) == 0);
    QCOMPARE(QString::fromStdString(said_text()).count('\n'), 1);
    QCOMPARE(echoed(echo), expected);  // the cut line 201 is not a sample
    QVERIFY(logs_written());
    QCOMPARE(log_lines("data_z.txt").size(), 200);
    one_tick();
    QCOMPARE(run->windows.plotno, 200L);
}

// A read notification queued before Start drained the port finds nothing,
// which Qt reports as an error; it used to be taken for a lost device.
void TestAcquisition::start_pressed_during_a_stream_is_no_lost_device()
{
    std::atomic<bool> streaming{true};
    std::thread device_side([&] {
        while (streaming) {
            write_bytes(device, "0.1 0.2 0.3\n0.4 0.5 0.6\n");
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Pressed from the event loop, as a click is.
    for (int i = 0; i < 500; ++i) {
        QTimer::singleShot(0, window.get(), [this] { press_start(*run); });
        QTest::qWait(2);
    }
    streaming = false;
    device_side.join();
    QCOMPARE(QString::fromStdString(messages.str()), "");
    QVERIFY(run->measuring.cond);
    QVERIFY(run->link.port->isOpen());
    const long before = run->windows.plotno;
    write_bytes(device, "7 7 7\n");
    QTRY_VERIFY_WITH_TIMEOUT(echoed(echo).endsWith("7.0 7.0 7.0\n"), 10000);
    QVERIFY(run->windows.plotno > before);
}

// A device that hung up and came back (an adapter reset, a loose cable)
// used to end the recording until someone pressed Start.
void TestAcquisition::a_lost_device_is_measured_again_once_it_is_back()
{
    // The program is pointed at a stable link, as at a udev device name.
    const QString link = dir->filePath("accel");
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    window.reset();
    QVERIFY(bring_up_on(link.toStdString()));
    QVERIFY(wait_out_quiet_gap());

    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "1 2 3\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 1L, 10000);

    close_pseudo_terminal(device);
    QTRY_VERIFY_WITH_TIMEOUT(!run->link.port->isOpen(), 10000);
    QVERIFY(!run->measuring.cond);
    QCOMPARE(said_text(), "lost serial port " + link.toStdString()
                              + ": the device hung up or was unplugged (measuring goes on once it is back;"
                                " Stop ends the wait)\n");

    // Start while the device is still away: one line, still waiting for it.
    messages.str("");
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(!run->measuring.cond);
    QVERIFY(messages.str().rfind("cannot open serial port \"" + link.toStdString() + "\": ", 0) == 0);
    QVERIFY(run->measuring.awaiting_device);

    // The device comes back under the same name: measuring goes on unasked,
    // its first line whole.
    messages.str("");
    device = open_pseudo_terminal();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    QTRY_VERIFY_WITH_TIMEOUT(run->measuring.cond, 10000);
    QVERIFY(QRegularExpression(QString("^serial port %1 is back after [0-9]+\\.[0-9] s: measuring again from sample 2\n$")
                                   .arg(QRegularExpression::escape(link)))
                .match(QString::fromStdString(messages.str())).hasMatch());
    QVERIFY(wait_out_quiet_gap());
    write_bytes(device, "4 5 6\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 2L, 10000);
    QCOMPARE(echoed(echo), "1.0 2.0 3.0\n4.0 5.0 6.0\n");
    QVERIFY(logs_written());
    QCOMPARE(log_lines("data_x.txt"), QStringList({"1\t1.0", "2\t4.0"}));

    // Lost again, and Stop pressed while it is away: no more waiting.
    close_pseudo_terminal(device);
    QTRY_VERIFY_WITH_TIMEOUT(run->measuring.awaiting_device, 10000);
    QTest::mouseClick(run->stop_button, Qt::LeftButton);
    QVERIFY(!run->measuring.awaiting_device);
    device = open_pseudo_terminal();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    QTest::qWait(1500);
    QVERIFY(!run->link.port->isOpen());
    QVERIFY(!run->measuring.cond);
    // Start opens it, as ever.
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->measuring.cond);
    QVERIFY(wait_out_quiet_gap());
    write_bytes(device, "7 8 9\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 3L, 10000);
}

void TestAcquisition::port_that_will_not_open_is_reported()
{
    window.reset();
    messages.str("");
    QVERIFY(!bring_up_on(dir->filePath("no-such-port").toStdString()));
    QStringList said = QString::fromStdString(messages.str()).split('\n');
    QCOMPARE(said.takeLast(), QString());
    QCOMPARE(said.takeFirst(), "cannot open serial port \"" + dir->filePath("no-such-port") + "\": No such file or directory");
    // Then the ports this machine has, or that it has none.
    if (said.first().startsWith("no serial ports found"))
        QCOMPARE(said.size(), 1);
    else
        QCOMPARE(said.first(), "serial ports on this machine:");
}

// Start-up handles events once the Start button stands, before it opens the port.
void TestAcquisition::start_pressed_before_the_port_is_open()
{
    window.reset();
    run = std::make_unique<Run>();
    window.reset(create_main_window());
    run->window = window.get();
    window->show();
    add_start_button(*run);
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->measuring.cond);
}

// Lines "k 0 1" numbered from 1, written one write each, as fast as
// `pause_us` lets; `written` is the last one whole in the pseudo-terminal.
struct NumberedStream {
    const PseudoTerminal& device;
    int pause_us;
    std::atomic<long> written{0};
    std::atomic<long long> bytes{0};
    std::atomic<bool> going{true};
    std::vector<double> sent_ms = std::vector<double>(1 << 22);  // when line k was whole in the terminal
    std::thread writer;
    NumberedStream(const PseudoTerminal& d, int pause) : device(d), pause_us(pause)
    {
        writer = std::thread([this] {
            for (long k = 1; going; ++k) {
                const std::string line = std::to_string(k) + " 0 1\n";
                // Waits for room without blocking, so stop() never waits on a
                // reader that is the thread calling it.
                std::size_t done = 0;
                while (done < line.size()) {
                    pollfd p{device.master, POLLOUT, 0};
                    if (::poll(&p, 1, 10) < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) || !going)
                        return;
                    if (!(p.revents & POLLOUT))
                        continue;
                    const ssize_t n = ::write(device.master, line.data() + done, line.size() - done);
                    if (n < 0 && errno != EAGAIN && errno != EINTR)
                        return;
                    done += n > 0 ? std::size_t(n) : 0;
                }
                bytes += (long long)line.size();
                sent_ms[std::size_t(k) % sent_ms.size()] = steady_ms();
                written = k;
                if (pause_us > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
            }
        });
    }
    void stop()
    {
        going = false;
        if (writer.joinable())
            writer.join();
    }
    ~NumberedStream() { stop(); }
};

// Whether bytes coming to the port wake the event loop: Qt's read notifier
// of the port, as the program turns it off while it polls.
bool port_wakes(const SerialLink& link)
{
    for (const QSocketNotifier* notifier : link.port->findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read)
            return notifier->isEnabled();
    }
    return true;
}

// The numbers of the samples echoed, in order; -1 for one that is not "k 0 1".
QList<long> numbers_of(const QString& echo)
{
    QList<long> numbers;
    for (const QString& line : echo.split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ');
        bool whole = parts.size() == 3 && parts[1] == "0.0" && parts[2] == "1.0" && parts[0].endsWith(".0");
        numbers << (whole ? parts[0].chopped(2).toLong() : -1);
    }
    return numbers;
}

// While a device streams, the port is polled with its wakes off, so a fast
// device does not wake the program for every few bytes; once a poll finds
// nothing, the port wakes it again, so a lone line is heard at once rather
// than at the next quiet tick. Every line is taken either way.
void TestAcquisition::a_streaming_device_is_polled_and_a_quiet_one_heard()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(port_wakes(run->link));
    NumberedStream stream(device, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!port_wakes(run->link) && run->poll->isActive(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(stream.written >= 200, 10000);
    stream.stop();
    QTRY_COMPARE_WITH_TIMEOUT(numbers_of(echoed(echo)).size(), stream.written.load(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(port_wakes(run->link) && !run->poll->isActive(), 10000);
    QCOMPARE(numbers_of(echoed(echo)).last(), stream.written.load());
    const SampleNumber before = run->windows.plotno;
    write_bytes(device, "1 0 1\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, before + 1, 10000);
}

enum class StartCase { long_stop, flood, full_buffer, reopen_mid_line };
Q_DECLARE_METATYPE(StartCase)

void TestAcquisition::no_line_sent_before_start_is_taken_data()
{
    QTest::addColumn<StartCase>("scenario");
    QTest::newRow("a long stop with a streaming device") << StartCase::long_stop;
    QTest::newRow("a flood while stopped") << StartCase::flood;
    QTest::newRow("Qt's buffer and the device queue full (the loop busy)") << StartCase::full_buffer;
    QTest::newRow("reopened while the device is mid-line") << StartCase::reopen_mid_line;
}

// Used to take up to 1383 lines the device sent before Start, oldest 17 s
// old, and after reopening the tail of a cut line as a reading.
void TestAcquisition::no_line_sent_before_start_is_taken()
{
    QFETCH(StartCase, scenario);
    if (scenario == StartCase::reopen_mid_line) {
        // Lost while measuring, back under the same name, and mid-line as
        // Start opens it again: the rest of that line arrives first.
        const QString link = dir->filePath("accel");
        QVERIFY(QFile::link(QString::fromStdString(device.path), link));
        window.reset();
        QVERIFY(bring_up_on(link.toStdString()));
        QTest::mouseClick(run->start_button, Qt::LeftButton);
        close_pseudo_terminal(device);
        QTRY_VERIFY_WITH_TIMEOUT(!run->measuring.cond, 10000);
        device = open_pseudo_terminal();
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(QString::fromStdString(device.path), link));
        hold_ticks();
        press_start(*run);
        QVERIFY(run->measuring.cond);
        // Said as the port's coming back by itself is.
        QVERIFY2(messages.str().find("serial port " + link.toStdString() + " is open again: measuring from sample 1\n")
                     != std::string::npos,
                 messages.str().c_str());
        const std::string tail = "12 -0.034 0.998\n";
        write_bytes(device, tail);
        NumberedStream stream(device, 500);
        QTRY_VERIFY_WITH_TIMEOUT(stream.written >= 20, 10000);
        stream.stop();
        QVERIFY(wait_read((long long)tail.size() + stream.bytes));
        for (int i = 0; i < 20; ++i)
            one_tick();
        const QList<long> taken = numbers_of(echoed(echo));
        QVERIFY2(!taken.isEmpty() && taken.first() == 1, qPrintable(echoed(echo).left(200)));
        QCOMPARE(taken.last(), stream.written.load());
        QVERIFY(!taken.contains(-1));
        return;
    }

    NumberedStream stream(device, scenario == StartCase::flood ? 0 : 1000);
    if (scenario == StartCase::full_buffer)
        hold_ticks();
    // Seconds of lines; a flood fills far more than Qt and the system hold.
    QDeadlineTimer stopped_for(scenario == StartCase::flood ? 1500 : 2000);
    while (!stopped_for.hasExpired())
        QTest::qWait(20);
    QVERIFY(stream.written > 100);
    if (scenario == StartCase::full_buffer)
        start_ticking(*run);
    const int before_echoed = int(numbers_of(echoed(echo)).size());
    const long sent_before_start = stream.written;
    const double start_ms = steady_ms();
    press_start(*run);
    const long at_start = stream.written;
    QTRY_VERIFY_WITH_TIMEOUT(int(numbers_of(echoed(echo)).size()) > before_echoed + 50, 20000);
    stream.stop();

    // What was inside the pseudo-terminal itself, on its way to the port, as
    // Start was pressed can only arrive after it: a line sent within
    // milliseconds of Start may be taken, never an older one.
    const QList<long> taken = numbers_of(echoed(echo)).mid(before_echoed);
    const double age_ms = taken.first() <= sent_before_start
        ? start_ms - stream.sent_ms[std::size_t(taken.first()) % stream.sent_ms.size()] : 0;
    QVERIFY2(age_ms <= 50,
             qPrintable(QString("line %1, sent %2 ms before Start, taken after it (%3 lines sent before Start)")
                            .arg(taken.first()).arg(age_ms).arg(sent_before_start)));
    QVERIFY2(taken.first() <= at_start + 2 || scenario == StartCase::full_buffer,
             qPrintable(QString("first line after Start %1, sent by then %2").arg(taken.first()).arg(at_start)));
    for (int i = 1; i < taken.size(); ++i)
        QCOMPARE(taken[i], taken[i - 1] + 1);
}

// Start pressed again while measuring (a double click, an impatient user)
// used to drop every line waiting and the line in flight: 1 to 4 lines a
// press, unseen, with the numbering closed over the gap.
void TestAcquisition::start_pressed_while_measuring_skips_no_line()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    NumberedStream stream(device, 500);
    for (int press = 0; press < 40; ++press) {
        QTest::qWait(press % 2 == 0 ? 3 : 47);
        QTest::mouseClick(run->start_button, Qt::LeftButton);
    }
    stream.stop();
    QVERIFY(wait_read(stream.bytes + 0));
    QTRY_VERIFY_WITH_TIMEOUT(!numbers_of(echoed(echo)).isEmpty()
                                 && numbers_of(echoed(echo)).last() == stream.written.load(), 20000);
    const QList<long> taken = numbers_of(echoed(echo));
    QVERIFY(taken.size() > 100);
    QVERIFY(!taken.contains(-1));
    for (int i = 1; i < taken.size(); ++i)
        QCOMPARE(taken[i], taken[i - 1] + 1);
}

void TestAcquisition::stopped_drops_what_arrives_and_says_a_lost_device_at_once()
{
    // Four times what Qt holds and more than the system queues: all read and
    // dropped, none kept.
    std::string lines;
    for (int k = 0; lines.size() < 256 * 1024; ++k)
        lines += std::to_string(k) + " 0.5 -1\n";
    QVERIFY(feed(lines));
    QTRY_COMPARE_WITH_TIMEOUT(run->link.bytes_read, (long long)lines.size(), 10000);
    QCOMPARE(untaken_bytes(run->link), 0LL);
    QCOMPARE(run->windows.plotno, 0L);

    // Unplugged while stopped: said now, not when Start is next pressed (and
    // not as measuring stopped, as it used to be).
    close_pseudo_terminal(device);
    QTRY_COMPARE_WITH_TIMEOUT(messages.str(), "lost serial port " + device.path
                                                  + ": the device hung up or was unplugged (press Start to reopen it)\n",
                              10000);
    QVERIFY(!run->link.port->isOpen());
    QCOMPARE(echoed(echo), "");
}

void TestAcquisition::lines_ended_by_cr_lf_or_cr_lf_split_across_reads_data()
{
    QTest::addColumn<QStringList>("pieces");  // each read by a tick of its own
    QTest::addColumn<QString>("echo");
    const QString both = "1.0 2.0 3.0\n4.0 5.0 6.0\n";
    QTest::newRow("LF") << QStringList{"1 2 3\n4 5 6\n"} << both;
    QTest::newRow("CR LF") << QStringList{"1 2 3\r\n4 5 6\r\n"} << both;
    // Used to be one zero sample for all of them, and the next line lost too.
    QTest::newRow("CR alone") << QStringList{"1 2 3\r4 5 6\r"} << both;
    QTest::newRow("CR LF split across two reads") << QStringList{"1 2 3\r", "\n4 5 6\r", "\n"} << both;
    QTest::newRow("mixed") << QStringList{"1 2 3\r\n", "4 5 6\r7 8 9\n"} << both + "7.0 8.0 9.0\n";
    QTest::newRow("an empty line between is still a line") << QStringList{"1 2 3\r\n\r\n4 5 6\r\n"}
                                                       << "1.0 2.0 3.0\n0.0 0.0 0.0\n4.0 5.0 6.0\n";
}

void TestAcquisition::lines_ended_by_cr_lf_or_cr_lf_split_across_reads()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, echo);
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    hold_ticks();
    long long total = 0;
    for (const QString& piece : pieces) {
        write_bytes(device, piece.toStdString());
        total += piece.size();
        QVERIFY(wait_read(total));
        one_tick();
    }
    // A tick takes what waits within its budget; on a loaded machine the
    // last line may be left to the next one.
    QTRY_COMPARE_WITH_TIMEOUT((one_tick(), echoed(this->echo)), echo, 10000);
}

void TestAcquisition::a_line_that_is_not_a_reading_is_said_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<QString>("said");
    QTest::newRow("a board's own text") << QByteArray("ADXL357 not found: check the wiring\r\n") << "0.0 0.0 0.0\n"
                                        << "device line 2 is not a reading: ADXL357 not found: check the wiring";
    QTest::newRow("decimal commas") << QByteArray("0,5 0,25 1\n") << "0.0 1.0 2.0\n"
                                    << "device line 2 is not a reading: 0,5 0,25 1";
    QTest::newRow("inf") << QByteArray("inf 0 1\n") << "0.0 1.0 2.0\n" << "device line 2 is not a reading: inf 0 1";
    QTest::newRow("hexadecimal") << QByteArray("0x10 0 1\n") << "0.0 1.0 2.0\n"
                                 << "device line 2 is not a reading: 0x10 0 1";
    QTest::newRow("noise: only printable characters shown")
        << QByteArray("\x8a\x01z\tq\n") << "0.0 0.0 0.0\n" << "device line 2 is not a reading: ??z q";
    QTest::newRow("long text cut at 80 characters")
        << QByteArray(100, 'w') + "\n" << "0.0 0.0 0.0\n"
        << "device line 2 is not a reading: " + QString(80, 'w') + "...";
    QTest::newRow("a line over 4 KiB")
        << QByteArray(5000, '7') + "\n" << "0.0 0.0 0.0\n"
        << "device line 2 is not a reading: longer than 4096 bytes without a line end"
           " (does the device end its lines with LF, CR or CR LF?)";
}

// The fallback sample is still taken; now the user learns why Z jumped to 2.0.
void TestAcquisition::a_line_that_is_not_a_reading_is_said()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, echo);
    QFETCH(QString, said);
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "1 1 1\n" + line.toStdString() + "2 2 2\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 3L, 10000);
    QCOMPARE(echoed(this->echo), "1.0 1.0 1.0\n" + echo + "2.0 2.0 2.0\n");
    QCOMPARE(QString::fromStdString(messages.str()), said + "\n");
}

// A value past the plots' y range used to leave only a line running off the
// panel's edge, with nothing said.
void TestAcquisition::a_sample_off_the_plots_scale_is_said_once()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "0.5 0.5 0.5\n0.5 -1.5 10\n-3 0 0\n2 -2 0\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 4L, 10000);
    QCOMPARE(QString::fromStdString(messages.str()),
             "sample 2 is off the plots' scale (Z = 10.0 g); the logs hold the value\n");
}

QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
