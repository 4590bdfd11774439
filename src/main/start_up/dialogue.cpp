/*
 * Gets the port name and baud rate, each from the given settings or by a prompt and a line of
 * input. Typed rates pass through parse_baud_rate, and an answer that is not a usable rate gets a
 * line saying why and the question again. The port name is taken as typed, even if empty.
 */
#include "main/start_up/dialogue.h"

#include "ascii.h"

#include <string_view>

namespace {

// One line less its line feed; false at end of input with nothing read.
bool read_line(std::istream& in, std::string& line)
{
    // A last line without a line feed still counts, and an empty line reads as an empty string.
    return static_cast<bool>(std::getline(in, line));
}

}

ParsedBaud parse_baud_rate(const std::string& text)
{
    std::string_view rest(text);
    while (!rest.empty() && is_ascii_space(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && is_ascii_space(rest.back()))
        rest.remove_suffix(1);
    bool negative = false;
    // One sign at most is taken: in "+-5" the minus then fails the digit test, and a lone "-"
    // leaves nothing, so neither is a number.
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return {};
    // Any number of digits is a number; past the highest rate its value no
    // longer matters.
    long long value = 0;
    for (char c : rest) {
        if (!is_ascii_digit(c))
            return {};
        // Growth stops once the limit is passed, so value cannot overflow: 99999999999 stays at
        // 99999999 from the eighth digit on. The later characters are still checked, so a letter
        // among them makes the answer not a number.
        if (value <= max_baud_rate)
            value = value * 10 + (c - '0');
    }
    // Zero counts as out of range with or without a sign, as does -9600.
    if (negative || value == 0 || value > max_baud_rate)
        return {BaudAnswer::out_of_range, 0};
    return {BaudAnswer::rate, static_cast<int>(value)};
}

std::string baud_rate_out_of_range_line()
{
    return "the baud rate must be a positive whole number up to " + std::to_string(max_baud_rate);
}

std::optional<PortSettings> hold_dialogue(std::istream& in, std::ostream& out, std::ostream& messages,
                                          const GivenSettings& given, bool piped_answers)
{
    const char* answered = piped_answers ? "\n" : "";
    PortSettings settings;
    if (given.port) {
        settings.COMPORT_no = *given.port;
    } else {
        out << "Enter your COM port number: (Example format: COM3)\n"
            << "COM port number: " << std::flush;
        if (!read_line(in, settings.COMPORT_no)) {
            out << std::endl;
            messages << "end of input: no serial port given" << std::endl;
            return std::nullopt;
        }
        out << answered;
    }
    if (given.rate) {
        settings.br = *given.rate;
        return settings;
    }
    for (;;) {
        out << "Enter your Baud Rate: (Example format: 9600)\n"
            << "Baud Rate:" << std::flush;
        std::string answer;
        if (!read_line(in, answer)) {
            out << std::endl;
            messages << "end of input: no baud rate given" << std::endl;
            return std::nullopt;
        }
        out << answered << std::flush;
        const ParsedBaud parsed = parse_baud_rate(answer);
        if (parsed.answer == BaudAnswer::rate) {
            settings.br = parsed.rate;
            return settings;
        }
        if (parsed.answer == BaudAnswer::not_a_number)
            out << "This is not a number." << std::endl;
        else
            out << baud_rate_out_of_range_line() << std::endl;
    }
}
