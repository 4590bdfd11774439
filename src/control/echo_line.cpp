/*
 * Formats one sample as a console line: three values with spaces between and a newline.
 */
#include "control/echo_line.h"

#include "recording/format_value.h"

std::string echo_line(const Sample& sample)
{
    std::string line;
    line.reserve(80);
    append_value(line, sample.x);
    line += ' ';
    append_value(line, sample.y);
    line += ' ';
    append_value(line, sample.z);
    line += '\n';
    return line;
}
