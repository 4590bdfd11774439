// ADXL357 on I2C to accel-plot's line format: one line "X Y Z" in g per
// reading, blank-separated, six digits after the point (the counts' exact
// value, correctly rounded), CR LF ended. For Arduino-compatible boards (Wire).
#include <Wire.h>

#include "adxl357.h"

// 0x1D with the part's ASEL pin low, 0x53 with it high.
const uint8_t I2C_ADDRESS = 0x1D;
// range_10g, range_20g or range_40g.
const adxl357::Range RANGE = adxl357::range_10g;
// 4000, 2000, 1000, 500, 250, 125, 62.5, 31.25, 15.625, 7.813 or 3.906 Hz.
constexpr float OUTPUT_DATA_RATE_HZ = 125.0;
// 115200, 1000000 or 2000000 (a 16 MHz board makes 1 and 2 Mbaud exactly).
// A line is at most 34 characters of 10 bits: 115200 baud carries 250 Hz,
// 1 Mbaud 2000 Hz, 2 Mbaud the part's full 4000 Hz.
constexpr long BAUD_RATE = 115200;

static_assert(adxl357::odr_code(OUTPUT_DATA_RATE_HZ) >= 0, "OUTPUT_DATA_RATE_HZ is not a rate of the ADXL357");
static_assert(OUTPUT_DATA_RATE_HZ * adxl357::MAX_LINE_CHARS * 10 <= BAUD_RATE,
              "the lines of OUTPUT_DATA_RATE_HZ do not fit BAUD_RATE: readings would be skipped");

bool read_registers(uint8_t first, uint8_t* bytes, uint8_t count)
{
    Wire.beginTransmission(I2C_ADDRESS);
    Wire.write(first);
    // A repeated start: the register address stays set for the read.
    if (Wire.endTransmission(false) != 0)
        return false;
    if (Wire.requestFrom(I2C_ADDRESS, count) != count)
        return false;
    for (uint8_t i = 0; i < count; ++i)
        bytes[i] = Wire.read();
    return true;
}

bool write_register(uint8_t reg, uint8_t value)
{
    Wire.beginTransmission(I2C_ADDRESS);
    Wire.write(reg);
    Wire.write(value);
    return Wire.endTransmission() == 0;
}

// Finds the part, resets it, sets range and rate and starts measuring.
bool start_part()
{
    uint8_t ids[adxl357::ID_BYTES];
    if (!read_registers(adxl357::DEVID_AD, ids, adxl357::ID_BYTES) || !adxl357::ids_match(ids))
        return false;
    if (!write_register(adxl357::RESET, adxl357::RESET_CODE))
        return false;
    delay(10);
    uint8_t range = 0;
    uint8_t filter = 0;
    return read_registers(adxl357::RANGE, &range, 1)
        && write_register(adxl357::RANGE, adxl357::range_register(range, RANGE))
        && read_registers(adxl357::FILTER, &filter, 1)
        && write_register(adxl357::FILTER, adxl357::filter_register(filter, adxl357::odr_code(OUTPUT_DATA_RATE_HZ)))
        && write_register(adxl357::POWER_CTL, 0);
}

// Never a reading from a part that is not there: a new try every second
// until it answers with its IDs. Before the first reading the line says why
// nothing comes; once readings have gone out, a part that stops answering (a
// loose wire) only stops them, as a text line among readings would be taken
// for one.
bool measured = false;

void find_part()
{
    while (!start_part()) {
        if (!measured) {
            Serial.print(F("ADXL357 not found at I2C address 0x"));
            Serial.print(I2C_ADDRESS, HEX);
            Serial.print(F(": check VDD, GND, SDA, SCL and ASEL; trying again every second\r\n"));
        }
        delay(1000);
    }
}

void setup()
{
    Serial.begin(BAUD_RATE);
    Wire.begin();
    // Fast mode: a reading's nine bytes and its status take about 0.3 ms, so
    // 1000 and more readings a second fit.
    Wire.setClock(400000);
    find_part();
}

void loop()
{
    uint8_t status = 0;
    uint8_t data[adxl357::DATA_BYTES];
    if (!read_registers(adxl357::STATUS, &status, 1)) {
        find_part();
        return;
    }
    if (!(status & adxl357::DATA_RDY))
        return;
    if (!read_registers(adxl357::XDATA3, data, adxl357::DATA_BYTES)) {
        find_part();
        return;
    }
    // The whole line in one write, exact digits from the counts.
    char line[adxl357::MAX_LINE_CHARS];
    const uint8_t length = adxl357::format_line(data, RANGE, line);
    Serial.write(reinterpret_cast<const uint8_t*>(line), length);
    measured = true;
}
