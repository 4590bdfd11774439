/*
 * Receives Qt's log messages and passes them to the console, or stores them as text until a
 * console is given. The handler and route_qt_messages share the route and the stored text under
 * one mutex, so a message is either stored before the handover or sent after it. A fatal message
 * skips the console and ends the process.
 */
#include "main/qt_messages.h"

#include "console/console_out.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex lock;
ConsoleOut* route = nullptr;           // under the lock, as is:
std::string held;                      // messages that came before a way out
bool no_display_connection = false;    // Qt said it could not reach a display

void on_message(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const std::string text = message.toStdString();
    if (type == QtFatalMsg) {
        bool no_connection;
        {
            std::lock_guard<std::mutex> guard(lock);
            no_connection = no_display_connection;
        }
        const std::string line = why_qt_cannot_go_on(text, no_connection, std::getenv("DISPLAY")) + "\n";
        // The program ends here: nothing is left for a console to hold up.
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers and need not flush stdio, hence the fflush
        // before it.
        std::_Exit(1);
    }
    std::lock_guard<std::mutex> guard(lock);
    // Remembered for a later fatal message, whose own text need not mention the display.
    if (text.find("could not connect to display") != std::string::npos)
        no_display_connection = true;
    if (!worth_showing(text))
        return;
    if (route)
        add_line(*route, text);
    else
        held += text + "\n";
}

}

void catch_qt_messages()
{
    qInstallMessageHandler(on_message);
}

void route_qt_messages(ConsoleOut* messages)
{
    std::lock_guard<std::mutex> guard(lock);
    route = messages;
    if (route && !held.empty()) {
        add_lines(*route, held);
        held.clear();
    }
}

std::string why_qt_cannot_go_on(const std::string& text, bool no_display_connection, const char* display)
{
    if (no_display_connection) {
        if (!display || !*display)
            return "no display: DISPLAY is not set";
        return std::string("cannot connect to display ") + display;
    }
    // Without a line feed find gives npos, and substr then keeps the whole text.
    return "the window cannot be opened: " + text.substr(0, text.find('\n'));
}

bool worth_showing(const std::string& text)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    return text.rfind("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ", 0) != 0;
}
