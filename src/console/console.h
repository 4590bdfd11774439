#pragma once

// The console the program was started from: the echo and the messages.

#include "console/console_out.h"

#include <cstddef>
#include <string>
#include <string_view>

// Echo lines held for a console that does not take them yet; past this,
// lines are dropped and counted instead. Seconds of lines at any real rate.
inline constexpr std::size_t echo_buffer_capacity = 1024 * 1024;
// Messages held likewise: hundreds of lines, more than any run says.
inline constexpr std::size_t message_buffer_capacity = 64 * 1024;

// The console the program was started from: the echo of every sample on
// standard output, and the messages that say what went wrong on standard
// error. Neither is ever waited for: what the console does not take yet
// waits, within a bound, and is written by the tick.
struct Console {
    ConsoleOut echo;
    ConsoleOut messages;
    // Both go to the same terminal or pipe: neither is written into a line
    // the other has cut, and a last message starts on a line of its own.
    bool shared = false;
    bool echo_lost = false;  // standard output failed; said once
    // What a failed standard output means, said after why it failed.
    std::string echo_lost_means = "samples are no longer echoed (measuring, the logs and the plots go on)";
    std::string line;        // the echo line being made
};

// Sets the console up on standard output and standard error, each written
// the best way that never blocks.
void open_console(Console& console);

// The echo goes to `echo` and the messages to `messages`, each taking all at
// once (for the tests).
void open_console(Console& console, std::ostream& echo, std::ostream& messages);

// Adds a message: one line, or several each ended by a line feed. Any thread.
void say(Console& console, std::string_view text);

// Says that standard output failed (an errno; EPIPE: it is closed), and
// echoes nothing more; measuring, the logs and the plots go on.
void say_echo_lost(Console& console, int error);

// The echo carries every sample now: it has not failed, and drops nothing.
bool echo_whole(Console& console);

// Writes what the console takes now of the echo and the messages, and no
// more; what is left waits for the next call. Says when the echo failed,
// and how many lines were dropped once it has caught up.
void flush_console(Console& console);

// At the end of the run: writes what the console takes now, says how many
// echo lines it never took, and leaves the messages it has not taken yet to
// a process of their own. False if a writer thread is still held up by its
// stream: the process must then end without destroying the console.
bool end_console(Console& console);
