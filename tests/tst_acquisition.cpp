// The tick, Start and Stop in process, against a pseudo-terminal device.
#include "acquisition/buttons.h"
#include "acquisition/run.h"
#include "acquisition/serial_port.h"
#include "acquisition/tick.h"
#include "main/main_window.h"
#include "pseudo_terminal.h"
#include "run_on_port.h"

#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <unistd.h>
#include <sstream>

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
        plot_data(*run);
        run->tick->stop();
    }
    // Waits until the program has received `bytes` more bytes than it has taken.
    bool wait_received(qint64 bytes)
    {
        QDeadlineTimer deadline(10000);
        while (bytes_waiting(*run) != bytes && !deadline.hasExpired())
            QTest::qWait(2);
        return bytes_waiting(*run) == bytes;
    }

private slots:
    void init();
    void cleanup();
    void buttons_placed_450_pixels_apart();
    void stopped_takes_nothing_and_start_drops_the_backlog();
    void each_tick_takes_at_most_one_line();
    void numbering_carries_across_stop_and_start();
    void silence_takes_nothing_and_a_split_line_is_one_sample();
    void bytes_without_line_feed_are_cut_at_4096();
    void a_full_backlog_while_stopped_does_not_stall_reading();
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
    QVERIFY(run->cond);
    QCOMPARE(bytes_waiting(*run), 0LL);
    write_bytes(device, "0.5 -0.25 1\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(echoed(echo), "0.5 -0.25 1.0\n", 10000);

    // A second press drops what waits again and keeps measuring.
    hold_ticks();
    write_bytes(device, "7 7 7\n");
    QVERIFY(wait_received(6));
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->cond);
    QCOMPARE(bytes_waiting(*run), 0LL);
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
    QCOMPARE(run->convertedArray, (Sample{3, 3, 3}));
}

void TestAcquisition::numbering_carries_across_stop_and_start()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "0.1 0.2 0.3\n0.4 0.5 0.6\nnoise 1 2\n");
    QTRY_COMPARE_WITH_TIMEOUT(run->windows.plotno, 3L, 10000);

    QTest::mouseClick(run->stop_button, Qt::LeftButton);
    QVERIFY(!run->cond);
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

void TestAcquisition::bytes_without_line_feed_are_cut_at_4096()
{
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    hold_ticks();
    // 4096 bytes of one token, then 904 more ending in a line feed.
    write_bytes(device, std::string(5000, '1'));
    QVERIFY(wait_received(5000));
    one_tick();
    QCOMPARE(run->windows.plotno, 1L);
    QCOMPARE(bytes_waiting(*run), 5000LL - 4096);
    one_tick();
    QCOMPARE(run->windows.plotno, 1L);
    write_bytes(device, "\n");
    QVERIFY(wait_received(905));
    one_tick();
    QCOMPARE(run->windows.plotno, 2L);
    QCOMPARE(echoed(echo), "0.0 0.0 0.0\n0.0 0.0 0.0\n");
}

void TestAcquisition::a_full_backlog_while_stopped_does_not_stall_reading()
{
    // More than Qt holds for us while stopped, after which it stops reading
    // the device; written without blocking, as the device side fills up too.
    const int flags = fcntl(device.master, F_GETFL);
    fcntl(device.master, F_SETFL, flags | O_NONBLOCK);
    const std::string chunk(4096, 'x');
    QElapsedTimer clock;
    clock.start();
    while (bytes_waiting(*run) < 64 * 1024 && clock.elapsed() < 10000) {
        [[maybe_unused]] ssize_t n = ::write(device.master, chunk.data(), chunk.size());
        QTest::qWait(1);
    }
    fcntl(device.master, F_SETFL, flags);
    QVERIFY(bytes_waiting(*run) >= 64 * 1024);

    // Start drops what waits; reading goes on with what comes next.
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    write_bytes(device, "\n1 2 3\n");
    QTRY_VERIFY_WITH_TIMEOUT(echoed(echo).endsWith("1.0 2.0 3.0\n"), 10000);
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
    QTRY_VERIFY_WITH_TIMEOUT(!run->port->isOpen(), 10000);
    QVERIFY(!run->cond);
    QVERIFY(messages.str().rfind("lost serial port " + link.toStdString() + ": ", 0) == 0);
    QCOMPARE(QString::fromStdString(messages.str()).count('\n'), 1);

    // Start while the device is still away: one line, still stopped.
    messages.str("");
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(!run->cond);
    QVERIFY(messages.str().rfind("cannot open serial port " + link.toStdString() + ": ", 0) == 0);

    // The device comes back under the same name.
    device = open_pseudo_terminal();
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QString::fromStdString(device.path), link));
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->cond);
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
    QCOMPARE(QString::fromStdString(messages.str()),
             "cannot open serial port " + dir->filePath("no-such-port") + ": No such file or directory\n");
}

// Start-up handles events once the Start button stands, before it opens the port.
void TestAcquisition::start_pressed_before_the_port_is_open()
{
    window.reset();
    run = std::make_unique<Run>();
    window.reset(create_main_window());
    run->window = window.get();
    window->show();
    place_start_button(*run);
    QTest::mouseClick(run->start_button, Qt::LeftButton);
    QVERIFY(run->cond);
}

QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
