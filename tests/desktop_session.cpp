/*
 * Runs the plotting program as a child process and plays its user: piped standard input carries
 * the answers, xdotool and Xlib act on the window, and a pseudo-terminal carries the readings.
 * start_program comes first, then wait_for_window, which stores the window id that clicking,
 * resizing and closing all need. pump gathers both output pipes into the Program, and samples and
 * messages parse that text afresh on each call. A click gives no answer of its own, so whether
 * Start took effect is read back from the echo or from the log files.
 */
#include "desktop_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>

#include <poll.h>

namespace {

const char* window_title = "Real time plot from ADXL357";

// Blocks until the tool has ended, so successive actions reach the window in order. A tool that
// cannot start or finds nothing gives an empty string, which wait_for_window takes as "not yet".
QString xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start("xdotool", args);
    tool.waitForFinished(deadline_ms);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// x and y count from the window's top left corner, so the place of the window on the screen does
// not matter.
void click(const Program& program, int x, int y)
{
    xdotool({"mousemove", "--window", program.window, QString::number(x), QString::number(y), "click", "1"});
}

// A private runtime directory, as a desktop session gives every program.
QString runtime_directory()
{
    // Static, so that one directory serves every program this test process starts, and it is
    // removed when the process exits.
    static QTemporaryDir directory;
    // Owner-only access is what the XDG convention asks of a runtime directory. As the initialiser
    // of a static, the call runs once.
    static bool made = QFile::setPermissions(directory.path(),
                                             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Q_UNUSED(made);
    return directory.path();
}


}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. A slow done() can overrun the timeout, as the clock is read only between calls.
bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        // qWait runs the event loop, which is what lets a QProcess take in new output; with a
        // plain sleep, start_sim's canReadLine would stay false.
        QTest::qWait(10);
    }
    return true;
}

bool is_port_listing(const QString& line)
{
    return line == "serial ports on this machine:" || line.startsWith("  ")
        || line == "no serial ports found on this machine: is the device plugged in?";
}

// A failed check returns from this function only; the test that called it goes on to its next
// line.
void check_cannot_open(Program& program, const QString& port, const QString& reason)
{
    // QProcess also gives false here for a process it has already seen end, so the caller must not
    // have waited for the end itself.
    QVERIFY(program.process.waitForFinished(deadline_ms));
    QCOMPARE(program.process.exitCode(), 1);
    QStringList said = messages(program);
    QVERIFY(!said.isEmpty());
    // Taken off the list, so that what is left is the port listing alone.
    const QString first = said.takeFirst();
    QVERIFY2(first.startsWith(QString("cannot open serial port \"%1\": %2").arg(port, reason)), qPrintable(first));
    // The ports this machine has, a few lines at most, or that it has none.
    QVERIFY(!said.isEmpty() && said.size() <= 10);
    // An indented port line would pass is_port_listing, so this makes sure that the listing opens
    // with its heading or with the line saying there are no ports.
    QVERIFY2(!said.first().startsWith("  "), qPrintable(said.first()));
    for (const QString& line : said)
        QVERIFY2(is_port_listing(line), qPrintable(line));
}

void start_program(Program& program, const QString& directory, const QByteArray& answers, const QString& command,
                   const QStringList& arguments)
{
    // Starts from the test's own environment, so that the program inherits DISPLAY and the rest,
    // with only the runtime directory replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime_directory());
    program.process.setProcessEnvironment(environment);
    program.process.setWorkingDirectory(directory);
    if (command.isEmpty())
        program.process.start(qEnvironmentVariable("ACCEL_PLOT"), {});
    else
        program.process.start(command, arguments);
    program.process.waitForStarted(deadline_ms);
    // The input is left open after the answers, so the program sees no end of file on it.
    program.process.write(answers);
}

// The first line the simulator prints is taken as its port; later output stays in `sim` for the
// caller to read.
QString start_sim(QProcess& sim, const QStringList& arguments)
{
    sim.start(qEnvironmentVariable("ACCEL_SIM"), arguments);
    if (!sim.waitForStarted(deadline_ms) || !wait_until([&] { return sim.canReadLine(); }))
        return {};
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

// Reading empties the process's own buffers, so a test that reads the pipes directly takes that
// text away from samples and messages.
void pump(Program& program)
{
    program.out += program.process.readAllStandardOutput();
    program.err += program.process.readAllStandardError();
}

QStringList samples(Program& program)
{
    pump(program);
    QStringList lines = lines_of(program.out);
    // The dialogue, if any, ends with the last "Baud Rate:" prompt, on a line
    // of its own as the answers are piped in.
    if (!lines.isEmpty() && lines.first().startsWith("Enter your COM port number")) {
        // The search runs from the end, so a question asked again does not leave dialogue among
        // the samples. With the last prompt at index 5, samples begin at index 6; with no prompt
        // yet, nothing counts as a sample.
        const qsizetype last_prompt = lines.lastIndexOf("Baud Rate:");
        if (last_prompt < 0)
            return {};
        lines = lines.mid(last_prompt + 1);
    }
    return lines;
}

QStringList messages(Program& program)
{
    pump(program);
    QStringList lines = lines_of(program.err);
    // Qt's own note, and the note that a sample is off the plots' scale:
    // numbered test lines carry their number in X, far off it (its own test
    // reads the program's standard error as it is).
    lines.removeIf([](const QString& line) {
        return line.startsWith("QStandardPaths") || line.contains(" is off the plots' scale (");
    });
    return lines;
}

bool wait_for_window(Program& program, const PseudoTerminal* device)
{
    if (device && !wait_until([&] { return reader_present(*device); }))
        return false;
    // The pattern is anchored at both ends: the title alone or the title followed by " - " and
    // more text matches, but not a window that merely contains it.
    return wait_until([&] {
        program.window = xdotool({"search", "--name", QString("^%1( - .*)?$").arg(window_title)});
        return !program.window.isEmpty();
    });
}

// The window's size now, as the X server has it.
QSize window_size(const Program& program)
{
    // This size stands if xdotool gives no geometry.
    QSize size(900, 600);
    for (const QString& line : xdotool({"getwindowgeometry", "--shell", program.window}).split('\n')) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.mid(6).toInt());
        if (line.startsWith("HEIGHT="))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// The buttons stand 100 pixels above the window's bottom edge.
void click_start(const Program& program)
{
    // In a window 600 high this clicks at y = 510, 10 pixels below the buttons' top edge at 500.
    click(program, 60, window_size(program).height() - 90);
}

void click_stop(const Program& program)
{
    // The Stop button stands 450 pixels right of the Start button's requested
    // width in a window 900 wide, as much further as it is wider; the button
    // with the same text and font tells that width here.
    QPushButton probe("Start Measuring");
    // The size hint depends on the font, so the font must be set before the hint is read.
    probe.setFont(QFont("calibri", 12));
    const QSize size = window_size(program);
    // With a hint of 120 in a window 900 wide, x is 50 + 120 + 900 - 450 + 10 = 630; at 1000 wide
    // it is 730.
    click(program, 50 + probe.sizeHint().width() + size.width() - 450 + 10, size.height() - 90);
}

bool start_measuring(Program& program, const PseudoTerminal& device)
{
    click_start(program);
    QElapsedTimer clock;
    clock.start();
    while (!samples(program).contains("5.0 5.0 5.0")) {
        if (clock.elapsed() > deadline_ms)
            return false;
        write_bytes(device, "5 5 5\n");
        QTest::qWait(50);
    }
    // Several 5 5 5 lines may still be on their way. The line order is kept, so once 6 6 6 is the
    // last echo none of them can turn up later among a test's own samples.
    write_bytes(device, "6 6 6\n");
    return wait_until([&] {
        const QStringList taken = samples(program);
        return !taken.isEmpty() && taken.last() == "6.0 6.0 6.0";
    });
}

bool start_until_recorded(Program& program, const QDir& dir, int at_least, const std::function<void()>& send)
{
    // At most 100 rounds of up to 300 ms each, about 30 seconds. The X log alone is counted.
    for (int round = 0; round < 100 && records(dir, "data_x.txt") < at_least; ++round) {
        click_start(program);
        if (send)
            send();
        wait_until([&] { return records(dir, "data_x.txt") >= at_least; }, 300);
    }
    return records(dir, "data_x.txt") >= at_least;
}

bool wait_for_quiet_echo(Program& program, int quiet_ms)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer still;
    still.start();
    // No size equals -1, so the first pass always restarts `still`, and the quiet time is measured
    // from a size actually seen.
    qsizetype seen = -1;
    while (clock.elapsed() < deadline_ms) {
        pump(program);
        if (program.out.size() != seen) {
            seen = program.out.size();
            still.restart();
        } else if (still.elapsed() >= quiet_ms) {
            return true;
        }
        QTest::qWait(20);
    }
    return false;
}

void resize_window(const Program& program, int width, int height)
{
    xdotool({"windowsize", program.window, QString::number(width), QString::number(height)});
}

bool close_window(Program& program)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    // WM_DELETE_WINDOW is a request, so the program goes through its own closing steps, unlike a
    // killed one.
    event.xclient.type = ClientMessage;
    event.xclient.window = program.window.toULong();
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    // Closing the connection also sends what Xlib still holds in its buffer; the event must be out
    // before the wait below.
    XCloseDisplay(display);
    const bool ended = program.process.waitForFinished(deadline_ms);
    pump(program);
    return ended;
}

void check_logs_match_echo(Program& program, const QString& directory)
{
    const QStringList echo = samples(program);
    const char* names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
    for (int axis = 0; axis < 3; ++axis) {
        const QStringList log = log_lines(QDir(directory), names[axis]);
        // Equal sizes are checked first, as the loop below indexes the echo by the log's line.
        QVERIFY2(log.size() == echo.size(),
                 qPrintable(QString("%1 holds %2 records, the echo %3 samples; last record %4, last sample %5")
                                .arg(names[axis]).arg(log.size()).arg(echo.size())
                                .arg(log.isEmpty() ? QString() : log.last(), echo.isEmpty() ? QString() : echo.last())));
        // If the third echoed sample is "1.0 2.0 3.0", the third line of data_y.txt must be "3", a
        // tab and "2.0".
        for (int i = 0; i < log.size(); ++i)
            QCOMPARE(log[i], QString("%1\t%2").arg(i + 1).arg(echo[i].section(' ', axis, axis)));
    }
}

// "a\nb\n" gives a and b, and empty input gives no lines. "a\nb" gives the same two, so a caller
// that polls may see a last line only half written.
QStringList lines_of(const QByteArray& bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList log_lines(const QDir& dir, const char* name)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing>"};
    return lines_of(file.readAll());
}

QStringList time_events(const QDir& dir, QList<qlonglong>* marks)
{
    static const QRegularExpression form(
        "^(0|[1-9][0-9]*)\t(20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{6}Z)\t(start|stop|lost|back|at)\t([0-9]+\\.[0-9]{6})$");
    QStringList events;
    // Empty text and a steady time of 0 let the first line pass the order check. Equal times pass
    // too; only a step back makes the line bad.
    QString previous;
    double previous_steady = 0;
    for (const QString& line : log_lines(dir, "data_time.txt")) {
        const QRegularExpressionMatch match = form.match(line);
        // The times' text sorts as they do; the steady clock never goes back.
        if (!match.hasMatch() || match.captured(2) < previous || match.captured(4).toDouble() < previous_steady)
            return {"<bad line: " + line + ">"};
        previous = match.captured(2);
        previous_steady = match.captured(4).toDouble();
        // Marks are appended to what the caller's list holds, and those found before a bad line
        // stay in it.
        if (match.captured(3) != "at")
            events << match.captured(1) + " " + match.captured(3);
        else if (marks)
            *marks << match.captured(1).toLongLong();
    }
    return events;
}

// Does not go through log_lines, whose "<missing>" entry would count as one record.
int records(const QDir& dir, const char* name)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(lines_of(file.readAll()).size());
}
