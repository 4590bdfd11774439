/*
 * Asks for a port and a baud rate over the streams it is handed. hold_dialogue reads the port
 * once, then repeats the rate question until parse_baud_rate accepts an answer or the input ends.
 */
#include "main/dialogue.h"

#include "ascii_space.h"

#include <charconv>

namespace {

// One line less its line feed; false at end of input with nothing read.
bool read_line(std::istream& in, std::string& line)
{
    return static_cast<bool>(std::getline(in, line));
}

}

std::optional<int> parse_baud_rate(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars skips no white space itself, and trailing blanks would fail the check that it
    // read up to end.
    while (begin != end && is_ascii_space(*begin))
        ++begin;
    while (end != begin && is_ascii_space(end[-1]))
        --end;
    // from_chars takes a minus but no plus; "+-1" must not slip through.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin == end || *begin < '0' || *begin > '9')
            return std::nullopt;
    }
    int value = 0;
    auto result = std::from_chars(begin, end, value);
    // "96x" stops at the x, so ptr is not end; 99999999999 does not fit an int and sets ec.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<PortSettings> hold_dialogue(std::istream& in, std::ostream& out, std::ostream& messages)
{
    PortSettings settings;
    out << "Enter your COM port number: (Example format: COM3)\n"
        << "COM port number: " << std::flush;
    if (!read_line(in, settings.COMPORT_no)) {
        out << std::endl;
        messages << "end of input: no serial port given" << std::endl;
        return std::nullopt;
    }
    // End of input has to leave this loop, or a closed input would repeat the question forever.
    for (;;) {
        out << "Enter your Baud Rate: (Example format: 9600)\n"
            << "Baud Rate:" << std::flush;
        std::string answer;
        if (!read_line(in, answer)) {
            out << std::endl;
            messages << "end of input: no baud rate given" << std::endl;
            return std::nullopt;
        }
        if (auto br = parse_baud_rate(answer)) {
            settings.br = *br;
            return settings;
        }
        out << "This is not a number." << std::endl;
    }
}
