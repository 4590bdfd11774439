// The tick, Start and Stop in process, against a pseudo-terminal device.
#include "acquisition/serial_link.h"
#include "main/main_window.h"
#include "main/run.h"
#include "main/start_up.h"
#include "pseudo_terminal.h"
#include "run_on_port.h"

#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sstream>
#include <thread>

#include <sys/ioctl.h>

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
    bool bring_up_on(const std::string& port)
    {
        run = std::make_unique<Run>();
        window = run_on_port(*run, port, echo, messages);
        return window != nullptr;
    }

    // Holds the tick so a test can run it by hand, one tick at a time.
    void hold_ticks() { run->tick->stop(); }
    void one_tick()
    {
        tick_once(*run);
        run->tick->stop();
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
    void stopped_takes_nothing_and_start_drops_the_backlog();
    void each_tick_takes_at_most_one_line();
    void numbering_carries_across_stop_and_start();
    void silence_takes_nothing_and_a_split_line_is_one_sample();
    void a_line_over_4096_bytes_is_one_sample();
    void start_drops_a_cut_line_data();
    void start_drops_a_cut_line();
    void start_drops_what_qt_and_the_device_queue_hold();
    void lines_received_before_the_device_went_away_are_all_taken();
    void start_pressed_during_a_stream_is_no_lost_device();
    void lost_device_stops_measuring_and_start_reopens_it();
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
}

void TestAcquisition::cleanup()
{
    window.reset();
    run.reset();
    close_pseudo_terminal(device);
    QDir::setCurrent(home);
    dir.reset();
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
    QVERIFY(wait_received(qint64(backlog.size())));
    // Ticks keep running while stopped; give them a chance to misbehave.
    for (int i = 0; i < 20; ++i)
        QTest::qWait(1);
    QCOMPARE(echoed(echo), "");
    QCOMPARE(run->windows.plotno, 0L);

    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->measuring.cond);
    QCOMPARE(untaken_bytes(run->link), 0LL);
    write_bytes(device, "0.5 -0.25 1\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(echoed(echo), "0.5 -0.25 1.0\n", 10000);

    // A second press drops what waits again and keeps measuring.
    hold_ticks();
    write_bytes(device, "7 7 7\n");
    QVERIFY(wait_received(6));
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->measuring.cond);
    QCOMPARE(untaken_bytes(run->link), 0LL);
    one_tick();
    QCOMPARE(run->windows.plotno, 1L);
}

void TestAcquisition::each_tick_takes_at_most_one_line()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    hold_ticks();
    const std::string lines = "1 1 1\n2 2 2\n3 3 3\n";
    write_bytes(device, lines);
    QVERIFY(wait_received(qint64(lines.size())));
    one_tick();
    QCOMPARE(echoed(echo), "1.0 1.0 1.0\n");
    QCOMPARE(run->windows.plotno, 1L);
    one_tick();
    one_tick();
    one_tick();
    QCOMPARE(echoed(echo), "1.0 1.0 1.0\n2.0 2.0 2.0\n3.0 3.0 3.0\n");
    QCOMPARE(run->windows.plotno, 3L);
    QCOMPARE(run->measuring.convertedArray, (Sample{3, 3, 3}));
}

void TestAcquisition::numbering_carries_across_stop_and_start()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "0.1 0.2 0.3\n0.4 0.5 0.6\nnoise 1 2\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 3L, 10000);

    QTest::mouseClick(run->stop_button, Qt::LeftButton);
    QVERIFY(!run->measuring.cond);
    write_bytes(device, "5 5 5\n");
    QVERIFY(wait_received(6));
    QCOMPARE(run->windows.plotno, 3L);

    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "0.7 0.8 0.9\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 4L, 10000);

    QCOMPARE(echoed(echo), "0.1 0.2 0.3\n0.4 0.5 0.6\n0.0 1.0 2.0\n0.7 0.8 0.9\n");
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
    QTest::newRow("measuring, Start cuts the line the program holds part of")
        << true << QByteArray("4 4 4\n0.1") << QByteArray("23 -0.456 0.998\n1 2 3\n") << "4.0 4.0 4.0\n1.0 2.0 3.0\n";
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
    QCOMPARE(untaken_bytes(run->link), 0LL);
    write_bytes(device, after.toStdString());
    QVERIFY(wait_received(after.size()));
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

    // One line per tick, the loss said with the last one, not before.
    for (int k = 2; k <= 200; ++k) {
        one_tick();
        QCOMPARE(run->windows.plotno, long(k));
        QVERIFY2(k == 200 || messages.str().empty(), qPrintable(QString("said at line %1").arg(k)));
    }
    QVERIFY(!run->measuring.cond);
    QVERIFY(!run->link.port->isOpen());
    QVERIFY(messages.str().rfind("lost serial port " + device.path + ": ", 0) == 0);
    QCOMPARE(QString::fromStdString(messages.str()).count('\n'), 1);
    QCOMPARE(echoed(echo), expected);  // the cut line 201 is not a sample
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

void TestAcquisition::lost_device_stops_measuring_and_start_reopens_it()
{
    // The program is pointed at a stable link, as at a udev device name.
    const QString link = dir->filePath("accel");
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    window.reset();
    QVERIFY(bring_up_on(link.toStdString()));

    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "1 2 3\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 1L, 10000);

    close_pseudo_terminal(device);
    QTRY_VERIFY_WITH_TIMEOUT(!run->link.port->isOpen(), 10000);
    QVERIFY(!run->measuring.cond);
    QVERIFY(messages.str().rfind("lost serial port " + link.toStdString() + ": ", 0) == 0);
    QCOMPARE(QString::fromStdString(messages.str()).count('\n'), 1);

    // Start while the device is still away: one line, still stopped.
    messages.str("");
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(!run->measuring.cond);
    QVERIFY(messages.str().rfind("cannot open serial port \"" + link.toStdString() + "\": ", 0) == 0);

    // The device comes back under the same name.
    device = open_pseudo_terminal();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->measuring.cond);
    write_bytes(device, "4 5 6\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 2L, 10000);
    QCOMPARE(echoed(echo), "1.0 2.0 3.0\n4.0 5.0 6.0\n");
    QCOMPARE(log_lines("data_x.txt"), QStringList({"1\t1.0", "2\t4.0"}));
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

QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
