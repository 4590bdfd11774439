/*
 * Builds a double's shortest round-trip text by pulling the digits and the exponent out of what
 * std::to_chars writes, then laying them out again in plain or scientific notation.
 */
#include "run_files/format_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

void append_value(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        // The parser never yields these; written the common way all the same.
        out += std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
        return;
    }
    // to_chars in scientific form gives the shortest round-trip digits.
    char sci[32];
    // One byte is kept back for the terminator, which atoi needs to stop at below.
    char* end = std::to_chars(sci, sci + sizeof sci - 1, value, std::chars_format::scientific).ptr;
    *end = '\0';

    const char* p = sci;
    if (*p == '-')
        out += *p++;
    char digits[20];
    int ndigits = 0;
    for (; *p != 'e'; ++p) {
        if (*p != '.')
            digits[ndigits++] = *p;
    }
    const char* exponent_text = p;
    int exponent = std::atoi(p + 1);

    // A minus sign is already out by now, so negative zero becomes -0.0.
    if (value == 0.0) {
        out += "0.0";
    } else if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out += "0.";
            // 0.00015 arrives as 1.5e-04: three zeros follow the point, then the digits 15.
            out.append(-exponent - 1, '0');
            out.append(digits, ndigits);
        } else {
            // Digits before the point. 12.5 has digits 125 and exponent 1, so two go before the
            // point; 1500 has digits 15 and exponent 3, so two zeros fill it up to four.
            int whole = exponent + 1;
            if (ndigits <= whole) {
                out.append(digits, ndigits);
                out.append(whole - ndigits, '0');
                out += ".0";
            } else {
                out.append(digits, whole);
                out += '.';
                out.append(digits + whole, ndigits - whole);
            }
        }
    } else {
        // to_chars already writes e+16, e-05: sign and at least two digits.
        out += digits[0];
        if (ndigits > 1) {
            out += '.';
            out.append(digits + 1, ndigits - 1);
        }
        out.append(exponent_text, static_cast<std::size_t>(end - exponent_text));
    }
}

std::string format_value(double value)
{
    std::string out;
    append_value(out, value);
    return out;
}
