// The real program in a real window under Xvfb: answers on standard input,
// buttons clicked with xdotool, readings from a pseudo-terminal.
#include "pseudo_terminal.h"

#include <QFont>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <X11/Xlib.h>

#include <poll.h>

namespace {

constexpr int deadline_ms = 30000;
const char* window_title = "Real time plot from ADXL357";

QString xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start("xdotool", args);
    tool.waitForFinished(deadline_ms);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Asks the window to close the way a window manager's close button does.
void close_window(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

// The program has the port open once the device side sees no hang-up.
bool port_opened(const PseudoTerminal& device)
{
    pollfd p{device.master, POLLOUT, 0};
    poll(&p, 1, 0);
    return (p.revents & POLLHUP) == 0;
}

QStringList lines_of(const QByteArray& bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split('\n');
    lines.removeAll(QString());
    return lines;
}

QStringList log_lines(const QDir& dir, const char* name)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing>"};
    return lines_of(file.readAll());
}

}

class TestEndToEnd : public QObject {
    Q_OBJECT
    QString program = qEnvironmentVariable("ACCEL_PLOT");
    QTemporaryDir runtime;

    // The program in its own working directory, with a private runtime
    // directory as a desktop session gives it, so Qt has nothing to say.
    void start(QProcess& app, const QString& directory)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        app.setProcessEnvironment(environment);
        app.setWorkingDirectory(directory);
        app.start(program, {});
    }

private slots:
    void initTestCase();
    void measures_echoes_records_and_stops();
    void end_of_input_in_the_dialogue_leaves_empty_logs();
    void missing_port_is_one_line_and_status_1();
};

void TestEndToEnd::initTestCase()
{
    QVERIFY2(QFileInfo(program).isExecutable(), "ACCEL_PLOT must name the built program");
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestEndToEnd::measures_echoes_records_and_stops()
{
    QTemporaryDir dir;
    PseudoTerminal device = open_pseudo_terminal();
    QProcess app;
    start(app, dir.path());
    QVERIFY(app.waitForStarted(deadline_ms));
    app.write(QByteArray::fromStdString(device.path) + "\n 9600 \n");

    QTRY_VERIFY_WITH_TIMEOUT(port_opened(device), deadline_ms);
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = xdotool({"search", "--name", window_title})).isEmpty(), deadline_ms);
    QCOMPARE(xdotool({"getwindowname", window}), window_title);

    // The device streams numbered lines; line k reads "k 0.5 -1".
    int sent = 0;
    QTimer stream;
    QObject::connect(&stream, &QTimer::timeout, [&] {
        write_bytes(device, std::to_string(++sent) + " 0.5 -1\r\n");
    });
    stream.start(10);

    xdotool({"mousemove", "--window", window, "60", "510", "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(lines_of(app.peek(1 << 20)).size() >= 2 + 20, deadline_ms);

    // Stop sits 450 pixels right of the Start button's requested width.
    QPushButton probe("Start Measuring");
    probe.setFont(QFont("calibri", 12));
    const int stop_x = 50 + probe.sizeHint().width() + 450 + 10;
    xdotool({"mousemove", "--window", window, QString::number(stop_x), "510", "click", "1"});

    // Stopped: the echo stays still for two seconds while the device goes on.
    QDeadlineTimer deadline(deadline_ms);
    qsizetype echoed = -1;
    QElapsedTimer still;
    while (!deadline.hasExpired()) {
        const qsizetype now = app.bytesAvailable();
        if (now != echoed) {
            echoed = now;
            still.restart();
        } else if (still.elapsed() > 2000 && sent > 0) {
            break;
        }
        QTest::qWait(20);
    }
    QVERIFY2(still.elapsed() > 2000, "the echo did not stop after Stop");
    const int sent_while_stopped_from = sent;
    QTRY_VERIFY_WITH_TIMEOUT(sent >= sent_while_stopped_from + 50, deadline_ms);
    stream.stop();

    unsigned long id = window.toULong();
    close_window(id);
    QVERIFY(app.waitForFinished(deadline_ms));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()), "");

    QStringList out = lines_of(app.readAllStandardOutput());
    QCOMPARE(out.takeFirst(), "Enter your COM port number: (Example format: COM3)");
    QCOMPARE(out.takeFirst(), "COM port number: Enter your Baud Rate: (Example format: 9600)");
    QVERIFY(out.first().startsWith("Baud Rate:"));
    out.first().remove(0, int(strlen("Baud Rate:")));
    QVERIFY(out.size() >= 20);

    // Every line taken is one consecutive reading of the device, echoed and
    // recorded under consecutive numbers, none after Stop.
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
    QVERIFY(first + out.size() - 1 <= sent_while_stopped_from);
    close_pseudo_terminal(device);
}

void TestEndToEnd::end_of_input_in_the_dialogue_leaves_empty_logs()
{
    QTemporaryDir dir;
    QFile old(QDir(dir.path()).filePath("data_x.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("1\t0.5\n");
    old.close();

    QProcess app;
    start(app, dir.path());
    QVERIFY(app.waitForStarted(deadline_ms));
    app.closeWriteChannel();
    QVERIFY(app.waitForFinished(deadline_ms));
    QCOMPARE(app.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()), "end of input: no serial port given\n");
    for (const char* name : {"data_x.txt", "data_y.txt", "data_z.txt"}) {
        QFileInfo log(QDir(dir.path()).filePath(name));
        QVERIFY2(log.exists(), name);
        QCOMPARE(log.size(), 0);
    }
}

void TestEndToEnd::missing_port_is_one_line_and_status_1()
{
    QTemporaryDir dir;
    QProcess app;
    start(app, dir.path());
    QVERIFY(app.waitForStarted(deadline_ms));
    app.write("/dev/ttyNOSUCH9\n9600\n");
    app.closeWriteChannel();
    QVERIFY(app.waitForFinished(deadline_ms));
    QCOMPARE(app.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()),
             "cannot open serial port /dev/ttyNOSUCH9: No such file or directory\n");
}

QTEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
