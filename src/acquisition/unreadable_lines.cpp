/*
 * Turns device lines that gave no reading into occasional messages. Each line is counted in the
 * caller's UnreadableLines, whose counts start over only when a message is returned, so lines held
 * back still weigh in the share the next message reports.
 */
#include "acquisition/unreadable_lines.h"

#include "acquisition/line_buffer.h"
#include "ascii.h"

std::string shown_text(std::string_view line)
{
    while (!line.empty() && is_ascii_space(line.back()))
        line.remove_suffix(1);
    while (!line.empty() && is_ascii_space(line.front()))
        line.remove_prefix(1);
    std::string text;
    for (char c : line.substr(0, max_shown_text)) {
        if (c == '\t')
            text += ' ';
        else
            text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    if (line.size() > max_shown_text)
        text += "...";
    return text;
}

std::optional<std::string> unreadable_line_message(UnreadableLines& said, const DeviceLine& parsed,
                                                   std::string_view line, SampleNumber number, double now_ms)
{
    ++said.lines;
    // A reading between two texts makes the second one news: a board's
    // "sensor not found" that comes back after hours of readings is said.
    if (parsed.kind == LineKind::reading) {
        // Lifts only the check for a repeated text; the one-second limit still holds.
        said.last_text.clear();
        return std::nullopt;
    }
    std::string text = parsed.kind == LineKind::cut
        ? "longer than " + std::to_string(max_line_length) + " bytes without a line end"
          " (does the device end its lines with LF, CR or CR LF?)"
        : shown_text(line);
    // Without this, a blank line's text would equal the cleared last_text and never be said.
    if (text.empty())
        text = "an empty line";
    ++said.unreadable;
    if (text == said.last_text || now_ms - said.last_said_ms < 1000.0)
        return std::nullopt;
    said.last_text = text;
    said.last_said_ms = now_ms;
    std::string message = "device line " + std::to_string(number) + " is not a reading: " + text;
    // Doubling avoids a division: of 10 lines, 6 unreadable add the cause (12 > 10), while 5 do
    // not.
    if (said.lines >= lines_for_a_cause && 2 * said.unreadable > said.lines)
        message += " (" + std::to_string(said.unreadable) + " of the last " + std::to_string(said.lines)
            + " lines were not readings: a wrong baud rate, or a device that sends something else?)";
    said.lines = 0;
    said.unreadable = 0;
    return message;
}
