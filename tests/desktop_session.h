#pragma once

// The real program in a real window under Xvfb, driven as a user would:
// answers on standard input, clicks with xdotool, readings on a
// pseudo-terminal.

#include "pseudo_terminal.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

inline constexpr int deadline_ms = 30000;

struct Program {
    QProcess process;
    QByteArray out;   // everything it wrote so far
    QByteArray err;
    QString window;   // X window id, once shown
};

// Starts build/accel-plot (ACCEL_PLOT) in `directory` and answers its
// questions; or `command` with `arguments` instead, which find the program in
// ACCEL_PLOT (a shell pipeline around it, say).
void start_program(Program& program, const QString& directory, const QByteArray& answers,
                   const QString& command = QString(), const QStringList& arguments = {});

// Starts the simulated device (ACCEL_SIM) with `arguments`; the port it made,
// or nothing if it did not start.
QString start_sim(QProcess& sim, const QStringList& arguments);

// Collects what the program wrote since the last call.
void pump(Program& program);

// The echoed samples: standard output less the dialogue.
QStringList samples(Program& program);

// Lines the program wrote on standard error.
QStringList messages(Program& program);

// Waits for the window; with the device given, also for the port to be
// open, after which the buttons are in place.
bool wait_for_window(Program& program, const PseudoTerminal* device = nullptr);

void click_start(const Program& program);
void click_stop(const Program& program);

// Clicks Start and waits until it has taken effect: sync lines go out until
// one is echoed, then a last one, so everything sent before it is either
// dropped by Start or echoed. Returns false if it never happened.
bool start_measuring(Program& program, const PseudoTerminal& device);

// Clicks Start until the logs in `dir` hold at least `at_least` records,
// calling `send` after each click to feed the device: for a program whose
// echo cannot be read, the logs tell that Start took effect. False if they
// never do.
bool start_until_recorded(Program& program, const QDir& dir, int at_least, const std::function<void()>& send = {});

// Waits until the echo has not grown for quiet_ms.
bool wait_for_quiet_echo(Program& program, int quiet_ms);

// Resizes the window as a window manager would.
void resize_window(const Program& program, int width, int height);

// Closes the window the way a window manager's close button does, and waits
// for the program to end.
bool close_window(Program& program);

// Every log holds one record per echoed sample, numbered 1..n, with the
// echoed values (fails the current test otherwise).
void check_logs_match_echo(Program& program, const QString& directory);

// Lets the event loop run until done() holds; false past the deadline.
bool wait_until(const std::function<bool()>& done, int timeout_ms = deadline_ms);

// Waits for the program to end with status 1, having said that it cannot
// open `port` (the quoted name, then `reason` or more) and listed the serial
// ports there are (fails the current test otherwise).
void check_cannot_open(Program& program, const QString& port, const QString& reason = QString());

// A line of the serial port listing that follows "cannot open serial port".
bool is_port_listing(const QString& line);

QStringList lines_of(const QByteArray& bytes);
// The log's lines; {"<missing>"} if it does not exist.
QStringList log_lines(const QDir& dir, const char* name);
// The run's time file as "N event" lines, its `at` marks left out and
// counted in `marks` with their numbers; {"<bad line: ...>"} for a line
// not of the file's form or a time before the line above it.
QStringList time_events(const QDir& dir, QList<qlonglong>* marks = nullptr);
// How many lines the log holds; none if it does not exist (yet).
int records(const QDir& dir, const char* name);
