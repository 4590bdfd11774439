/*
 * Passes echo lines and messages to two bounded outputs, so that callers queue text and a regular
 * flush writes what can be taken. A console is opened first, then fed and flushed, and ended once.
 * A failed echo is remembered in echo_lost, which stops further echo writes while messages
 * continue. Where both outputs share one stream, a half-written line in one holds the other back.
 */
#include "console/console.h"

#include <cstring>

namespace {

constexpr int standard_output = 1;
constexpr int standard_error = 2;
// How long the end waits for a writer thread that is still writing.
constexpr int end_wait_ms = 200;

long long count_lines(std::string_view text)
{
    long long lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

void say_not_echoed(Console& console, long long count)
{
    if (count > 0)
        say(console, "the console falls behind: " + std::to_string(count)
                         + " samples were not echoed (the logs and the plots have them)");
}

}

void open_console(Console& console)
{
    open_console_out(console.echo, standard_output, echo_buffer_capacity);
    open_console_out(console.messages, standard_error, message_buffer_capacity);
    console.shared = same_stream(standard_output, standard_error);
}

// shared keeps its default of false here, so neither stream holds the other back.
void open_console(Console& console, std::ostream& echo, std::ostream& messages)
{
    open_console_out(console.echo, echo, echo_buffer_capacity);
    open_console_out(console.messages, messages, message_buffer_capacity);
}

void say(Console& console, std::string_view text)
{
    if (text.empty())
        return;
    std::string line(text);
    // The line feed is added before counting, so "a" counts as one line and "a\nb" as two.
    if (line.empty() || line.back() != '\n')
        line += '\n';
    add_lines(console.messages, line, count_lines(line));
}

void say_echo_lost(Console& console, int error)
{
    // Several paths can report the same failure; the flag lets only the first one speak.
    if (console.echo_lost)
        return;
    console.echo_lost = true;
    say(console, std::string(error == EPIPE ? "standard output is closed"
                                            : "cannot write to standard output: " + std::string(std::strerror(error)))
                     + ": " + console.echo_lost_means);
}

bool echo_whole(Console& console)
{
    if (console.echo_lost)
        return false;
    std::lock_guard<std::mutex> held(console.echo.lock);
    return console.echo.dropped == 0;
}

void flush_console(Console& console)
{
    if (!console.echo_lost && !(console.shared && line_cut(console.messages))) {
        const OutNews news = write_pending(console.echo);
        if (news.failed != 0)
            say_echo_lost(console, news.failed);
        say_not_echoed(console, news.caught_up);
    }
    // A lost echo will never finish its cut line, so it no longer holds the messages back.
    if (!(console.shared && !console.echo_lost && line_cut(console.echo))) {
        const OutNews news = write_pending(console.messages);
        // Queued after the write, so this notice goes out with a later one, whereas the echo's
        // notices above can still go out in this call.
        if (news.caught_up > 0)
            say(console, "the console falls behind: " + std::to_string(news.caught_up) + " messages were not shown");
    }
}

bool end_console(Console& console)
{
    flush_console(console);
    // A lost echo counts as stopped and is not waited for.
    bool stopped = console.echo_lost || stop_writer(console.echo, end_wait_ms);
    // A writer thread may have failed on the last lines it was given.
    if (!console.echo_lost) {
        if (const int failed = write_pending(console.echo).failed)
            say_echo_lost(console, failed);
    }
    // Tested again because the write just above may have lost the echo. With 5 lines dropped and 3
    // pending, 8 are reported.
    if (!console.echo_lost) {
        long long missed;
        {
            std::lock_guard<std::mutex> held(console.echo.lock);
            missed = console.echo.dropped + count_lines(console.echo.pending);
            console.echo.dropped = 0;
        }
        say_not_echoed(console, missed);
    }
    bool after_cut_line = false;
    if (console.shared) {
        std::lock_guard<std::mutex> held(console.echo.lock);
        after_cut_line = console.echo.cut;
    }
    if (!after_cut_line)
        write_pending(console.messages);
    // stop_writer stands first so that it runs even when the echo's writer did not stop.
    stopped = stop_writer(console.messages, end_wait_ms) && stopped;
    leave_to_a_child(console.messages, after_cut_line);
    return stopped;
}
