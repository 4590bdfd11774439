/*
 * Formats samples as console lines and hands them to the console's bounded echo buffer, which
 * drops what does not fit.
 */
#include "console/echo_line.h"

#include "run_files/format_value.h"

std::string echo_line(const Sample& sample)
{
    std::string line;
    line.reserve(80);
    append_echo_line(line, sample);
    return line;
}

void append_echo_line(std::string& out, const Sample& sample)
{
    append_value(out, sample.x);
    out += ' ';
    append_value(out, sample.y);
    out += ' ';
    append_value(out, sample.z);
    out += '\n';
}

void echo_sample(Console& console, const Sample& sample)
{
    if (console.echo_lost)
        return;
    // Clearing normally keeps the string's storage, so later samples need no new allocation.
    console.line.clear();
    append_echo_line(console.line, sample);
    add_lines(console.echo, console.line);
}
