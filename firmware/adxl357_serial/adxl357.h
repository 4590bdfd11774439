// ADXL357 registers and the conversion of its data bytes to g. Plain C++
// with no board dependency: the sketch, the simulated device and the host
// tests share it. Written from the part's data sheet.
#ifndef ADXL357_H
#define ADXL357_H

#include <stdint.h>

namespace adxl357 {

const uint8_t DEVID_AD = 0x00;   // reads 0xAD; DEVID_MST (0x1D) and PARTID (0xED) follow
const uint8_t STATUS = 0x04;     // bit 0: a new reading is ready
const uint8_t XDATA3 = 0x08;     // X, Y, Z, three bytes each, through 0x10
const uint8_t FILTER = 0x28;     // bits 3:0: output data rate
const uint8_t RANGE = 0x2C;      // bits 1:0: range
const uint8_t POWER_CTL = 0x2D;  // bit 0: standby, set after reset
const uint8_t RESET = 0x2F;

const uint8_t RESET_CODE = 0x52;
const uint8_t DATA_RDY = 0x01;
// STATUS bits 7:5 are reserved: the part keeps them clear, so a STATUS with
// any of them set did not come from a part (an open MISO pulled high reads
// 0xFF).
const uint8_t STATUS_RESERVED = 0xE0;
// From power-on or a reset to the part answering: the data sheet's turn-on time.
const uint8_t TURN_ON_MS = 10;
const uint8_t ID_BYTES = 3;
const uint8_t DATA_BYTES = 9;

enum Range { range_10g = 1, range_20g = 2, range_40g = 3 };

// The three ID registers hold what an ADXL357 holds.
inline bool ids_match(const uint8_t ids[ID_BYTES])
{
    return ids[0] == 0xAD && ids[1] == 0x1D && ids[2] == 0xED;
}

// RANGE with the range in bits 1:0 and bits 7:2 as read.
inline uint8_t range_register(uint8_t as_read, Range range)
{
    return uint8_t((as_read & 0xFC) | uint8_t(range));
}

// The code for FILTER bits 3:0 of an output data rate in Hz: 4000 Hz is 0,
// each code after it half the rate, down to 3.906 Hz at 10. -1 for a rate
// that is not one of these (within 1 %).
constexpr int odr_code_from(float hz, float rate, int code)
{
    return code > 10 ? -1
        : (hz > rate * 0.99f && hz < rate * 1.01f) ? code
        : odr_code_from(hz, rate / 2, code + 1);
}

constexpr int odr_code(float hz)
{
    return odr_code_from(hz, 4000.0f, 0);
}

// FILTER with the output data rate code in bits 3:0, the rest as read.
inline uint8_t filter_register(uint8_t as_read, uint8_t code)
{
    return uint8_t((as_read & 0xF0) | (code & 0x0F));
}

// LSB per g.
inline int32_t sensitivity(Range range)
{
    return range == range_40g ? 12800L : range == range_20g ? 25600L : 51200L;
}

// One axis from its DATA3, DATA2 and DATA1 bytes: 20-bit two's complement,
// left-justified (the low four bits of DATA1 are not part of it). Built from
// byte-sized pieces: an AVR shifts a 32-bit value one bit at a time, and
// moving whole bytes costs nothing.
inline int32_t raw_value(uint8_t data3, uint8_t data2, uint8_t data1)
{
    const uint16_t high = uint16_t(uint16_t(data3) << 4) | uint8_t(data2 >> 4);
    const uint8_t low = uint8_t(uint8_t(data2 << 4) | uint8_t(data1 >> 4));
    int32_t value = int32_t((uint32_t(high) << 8) | low);
    if (data3 & 0x80)
        value -= 0x100000L;
    return value;
}

// Longest text of one value: "-40.960000".
const uint8_t MAX_VALUE_CHARS = 10;
// Longest line: three values, two blanks, CR LF.
const uint8_t MAX_LINE_CHARS = 3 * MAX_VALUE_CHARS + 2 + 2;

// The digit of `value` at `power` (value < 10 * power), taken off value.
inline char next_digit(uint16_t& value, uint16_t power)
{
    char digit = '0';
    while (value >= power) {
        value -= power;
        ++digit;
    }
    return digit;
}

// A raw value in g, correctly rounded to six decimals, written to `out`
// (MAX_VALUE_CHARS at most, no terminating zero); returns how many chars.
// Exact: at +-10 g one LSB is 1/51200 g, so the value is m * 625 / 32
// micro-g with m the count (twice it at +-20 g, four times at +-40 g). A
// value exactly halfway between two six-decimal numbers (m = 16 modulo 32)
// rounds to the even one.
// With m = 512 a + 32 b + r (b < 16, r < 32) that is
// 10000 a + 625 b + 625 r / 32 micro-g: a is the value in hundredths of a g
// and the rest its last four digits, all in 16 bits, no division. An AVR
// takes some 600 cycles for a 32-bit division and a line would need thirty;
// this way a value costs it a few hundred cycles. The digits of every count
// are known on the host. No carry reaches the hundredths: rest is at most
// 625 * 15 + 625 * 31 / 32 + 1 = 9981.
inline uint8_t format_g(int32_t raw, Range range, char* out)
{
    const uint8_t shift = range == range_40g ? 2 : range == range_20g ? 1 : 0;
    const bool negative = raw < 0;
    const uint32_t m = uint32_t(negative ? -raw : raw) << shift;
    uint16_t hundredths = uint16_t(m >> 9);
    const uint8_t b = uint8_t(m >> 5) & 0x0F;
    const uint16_t t = uint16_t(625U * (uint8_t(m) & 0x1F));
    uint16_t rest = uint16_t(625U * b + (t >> 5));
    const uint8_t beyond = uint8_t(t & 0x1F);
    if (beyond > 16 || (beyond == 16 && (rest & 1)))
        ++rest;
    // At most 40.960000 g: two digits before the point.
    uint8_t length = 0;
    if (negative && (hundredths | rest) != 0)
        out[length++] = '-';
    const char tens = next_digit(hundredths, 1000);
    if (tens != '0')
        out[length++] = tens;
    out[length++] = next_digit(hundredths, 100);
    out[length++] = '.';
    out[length++] = next_digit(hundredths, 10);
    out[length++] = char('0' + hundredths);
    out[length++] = next_digit(rest, 1000);
    out[length++] = next_digit(rest, 100);
    out[length++] = next_digit(rest, 10);
    out[length++] = char('0' + rest);
    return length;
}

// The line for the nine data bytes of one reading: "X Y Z" in g, CR LF
// ended, written to `out` (MAX_LINE_CHARS at most); returns how many chars.
inline uint8_t format_line(const uint8_t data[DATA_BYTES], Range range, char* out)
{
    uint8_t length = 0;
    for (uint8_t axis = 0; axis < 3; ++axis) {
        const uint8_t* bytes = data + 3 * axis;
        if (axis > 0)
            out[length++] = ' ';
        length += format_g(raw_value(bytes[0], bytes[1], bytes[2]), range, out + length);
    }
    out[length++] = '\r';
    out[length++] = '\n';
    return length;
}

// The bytes the part sends for a raw value; the simulated device uses it.
inline void raw_to_bytes(int32_t raw, uint8_t bytes[3])
{
    const uint32_t bits = uint32_t(raw) & 0xFFFFFUL;
    bytes[0] = uint8_t(bits >> 12);
    bytes[1] = uint8_t(bits >> 4);
    bytes[2] = uint8_t((bits & 0x0F) << 4);
}

}  // namespace adxl357

#endif
