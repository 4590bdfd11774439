// ADXL357 on I2C or SPI to accel-plot's line format: one line "X Y Z" in g
// per reading, blank-separated, six digits after the point (the counts' exact
// value, correctly rounded), CR LF ended. For AVR Arduino boards such as the
// Uno; on others the lines go through the Arduino core's Serial.
#include <SPI.h>
#include <Wire.h>

#include "adxl357.h"

// The settings. Each may also be given to the build (say
// -DBAUD_RATE=1000000), which is how the tests build every combination.
#define WIRING_I2C 1
#define WIRING_SPI 2
// WIRING_I2C: SDA, SCL, ASEL. WIRING_SPI: MOSI, MISO, SCK and chip select on
// pin 10 (through a level shifter on a 5 V board: the part runs at 3.3 V).
#ifndef WIRING
#define WIRING WIRING_I2C
#endif
// 0x1D with the part's ASEL pin low, 0x53 with it high (I2C only).
#ifndef I2C_ADDRESS
#define I2C_ADDRESS 0x1D
#endif
// range_10g, range_20g or range_40g.
#ifndef RANGE_SETTING
#define RANGE_SETTING adxl357::range_10g
#endif
// 4000, 2000, 1000, 500, 250, 125, 62.5, 31.25, 15.625, 7.813 or 3.906 Hz.
#ifndef OUTPUT_DATA_RATE_HZ
#define OUTPUT_DATA_RATE_HZ 125.0
#endif
// 115200, 1000000 or 2000000 (a 16 MHz board makes 1 and 2 Mbaud exactly).
// A line is at most 34 characters of 10 bits: 115200 baud carries 250 Hz,
// 1 Mbaud 2000 Hz, 2 Mbaud the part's full 4000 Hz.
#ifndef BAUD_RATE
#define BAUD_RATE 115200
#endif

const adxl357::Range RANGE = RANGE_SETTING;
constexpr float RATE_HZ = OUTPUT_DATA_RATE_HZ;
constexpr long SERIAL_BAUD = BAUD_RATE;
const uint8_t PART_ADDRESS = I2C_ADDRESS;
const uint8_t CHIP_SELECT_PIN = 10;

static_assert(WIRING == WIRING_I2C || WIRING == WIRING_SPI, "WIRING is WIRING_I2C or WIRING_SPI");
static_assert(adxl357::odr_code(RATE_HZ) >= 0, "OUTPUT_DATA_RATE_HZ is not a rate of the ADXL357");
static_assert(RATE_HZ * adxl357::MAX_LINE_CHARS * 10 <= SERIAL_BAUD,
              "the lines of OUTPUT_DATA_RATE_HZ do not fit BAUD_RATE: readings would be skipped");

#define TEXT_OF(value) #value
#define TEXT(value) TEXT_OF(value)

#ifdef __AVR__
// The serial line driven straight from the UART's registers. At 4000 lines a
// second the Arduino core's Serial spends about 150 cycles on each character
// (its write() and its interrupt), more than half of the board; here a line
// is formatted into one of two buffers and handed over whole, and an
// interrupt of a few instructions sends each character as the UART frees up
// while the loop reads and formats the next reading into the other buffer.
char line_buffers[2][adxl357::MAX_LINE_CHARS];
uint8_t free_buffer = 0;
const char* volatile next_char;
const char* volatile line_end;

// In C the compiler saves nine registers for it, some 70 cycles a character
// in all, nearly half the board at 4000 lines a second; written out it saves
// the three it uses and takes about 50:
//   UDR0 = *next_char++; if (next_char == line_end) UCSR0B &= ~_BV(UDRIE0);
ISR(USART_UDRE_vect, ISR_NAKED)
{
    asm volatile(
        "push r24\n\t"
        "in r24, __SREG__\n\t"
        "push r24\n\t"
        "push r30\n\t"
        "push r31\n\t"
        "lds r30, next_char\n\t"
        "lds r31, next_char+1\n\t"
        "ld r24, Z+\n\t"
        "sts %[udr], r24\n\t"
        "sts next_char, r30\n\t"
        "sts next_char+1, r31\n\t"
        "lds r24, line_end\n\t"
        "cp r30, r24\n\t"
        "lds r24, line_end+1\n\t"
        "cpc r31, r24\n\t"
        "brne 1f\n\t"
        "lds r24, %[ucsrb]\n\t"
        "andi r24, %[keep]\n\t"
        "sts %[ucsrb], r24\n"
        "1:\n\t"
        "pop r31\n\t"
        "pop r30\n\t"
        "pop r24\n\t"
        "out __SREG__, r24\n\t"
        "pop r24\n\t"
        "reti"
        :
        : [udr] "n"(_SFR_MEM_ADDR(UDR0)), [ucsrb] "n"(_SFR_MEM_ADDR(UCSR0B)),
          [keep] "n"(0xFF & ~_BV(UDRIE0)));
}

void start_serial()
{
    // Double speed, as the Arduino core sets it: 16 MHz makes 1 and 2 Mbaud
    // exactly, 115200 baud within 2.1 %.
    UCSR0A = _BV(U2X0);
    UBRR0 = uint16_t((F_CPU / 4 / SERIAL_BAUD - 1) / 2);
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    UCSR0B = _BV(TXEN0);
}

bool line_going_out()
{
    return UCSR0B & _BV(UDRIE0);
}

char* line_to_fill()
{
    return line_buffers[free_buffer];
}

// Sends the line filled in line_to_fill(), once the line before is gone; a
// line takes less time on the wire than a reading at the rates BAUD_RATE
// allows, so it never waits long.
void send_line(uint8_t length)
{
    if (length == 0)
        return;
    while (line_going_out()) {
    }
    next_char = line_buffers[free_buffer];
    line_end = line_buffers[free_buffer] + length;
    free_buffer ^= 1;
    UCSR0B |= _BV(UDRIE0);
}

// Text from flash, a buffer's worth at a time, the way lines go.
void send_text(const __FlashStringHelper* text)
{
    const char* p = reinterpret_cast<const char*>(text);
    for (;;) {
        char* line = line_to_fill();
        uint8_t length = 0;
        while (length < adxl357::MAX_LINE_CHARS && (line[length] = char(pgm_read_byte(p))) != '\0') {
            ++p;
            ++length;
        }
        if (length == 0)
            return;
        send_line(length);
    }
}
#else
char line_buffer[adxl357::MAX_LINE_CHARS];

void start_serial()
{
    Serial.begin(SERIAL_BAUD);
}

char* line_to_fill()
{
    return line_buffer;
}

void send_line(uint8_t length)
{
    Serial.write(reinterpret_cast<const uint8_t*>(line_buffer), length);
}

void send_text(const __FlashStringHelper* text)
{
    Serial.print(text);
}
#endif

#if WIRING == WIRING_SPI
// Mode 0, most significant bit first; the part takes up to 10 MHz and a
// 16 MHz board makes 8 MHz at most.
const SPISettings SPI_SETTINGS(8000000, MSBFIRST, SPI_MODE0);

// Chip select by its port register: digitalWrite() takes some 50 cycles,
// twice a transfer, and the status is read many times a reading.
volatile uint8_t* chip_select_port;
uint8_t chip_select_mask;

void select_part(bool selected)
{
    if (selected)
        *chip_select_port &= uint8_t(~chip_select_mask);
    else
        *chip_select_port |= chip_select_mask;
}

// The first byte is the register address shifted left by one, bit 0 set to
// read; the part goes on to the next register for each further byte. Nothing
// on the bus says whether a part answered: a missing part reads as whatever
// MISO floats to (zeros, or 0xFF through a pull-up or a level shifter), which
// the ID check and the STATUS check turn away.
bool read_registers(uint8_t first, uint8_t* bytes, uint8_t count)
{
    SPI.beginTransaction(SPI_SETTINGS);
    select_part(true);
    SPI.transfer(uint8_t(first << 1) | 1);
    // The buffer form overlaps each byte's bookkeeping with the next transfer.
    for (uint8_t i = 0; i < count; ++i)
        bytes[i] = 0;
    SPI.transfer(bytes, count);
    select_part(false);
    SPI.endTransaction();
    return true;
}

bool write_register(uint8_t reg, uint8_t value)
{
    SPI.beginTransaction(SPI_SETTINGS);
    select_part(true);
    SPI.transfer(uint8_t(reg << 1));
    SPI.transfer(value);
    select_part(false);
    SPI.endTransaction();
    return true;
}

void start_bus()
{
    chip_select_port = portOutputRegister(digitalPinToPort(CHIP_SELECT_PIN));
    chip_select_mask = digitalPinToBitMask(CHIP_SELECT_PIN);
    pinMode(CHIP_SELECT_PIN, OUTPUT);
    select_part(false);
    SPI.begin();
}

void say_not_found()
{
    send_text(F("ADXL357 not found on SPI: check VDD, GND, MOSI, MISO, SCK and CS on pin 10; trying again every second\r\n"));
}
#else
bool read_registers(uint8_t first, uint8_t* bytes, uint8_t count)
{
    Wire.beginTransmission(PART_ADDRESS);
    Wire.write(first);
    // A repeated start: the register address stays set for the read.
    if (Wire.endTransmission(false) != 0)
        return false;
    if (Wire.requestFrom(PART_ADDRESS, count) != count)
        return false;
    for (uint8_t i = 0; i < count; ++i)
        bytes[i] = Wire.read();
    return true;
}

bool write_register(uint8_t reg, uint8_t value)
{
    Wire.beginTransmission(PART_ADDRESS);
    Wire.write(reg);
    Wire.write(value);
    return Wire.endTransmission() == 0;
}

// A transfer takes the bus some 0.3 ms at most: one that has not ended in
// this long never will (a part holding SDA low after a loose contact).
const uint32_t I2C_TIMEOUT_US = 5000;

void start_bus()
{
    Wire.begin();
    // Fast mode: a reading's status and nine bytes take the bus about
    // 0.36 ms, so 2000 readings a second just fit; SPI takes the part's 4000.
    Wire.setClock(400000);
    // Without a time limit a stuck bus holds the board inside the core's I2C
    // driver for good. With it, the transfer fails, the driver is started
    // again, and the part is looked for as after any loss.
    Wire.setWireTimeout(I2C_TIMEOUT_US, true);
}

void say_not_found()
{
    send_text(F("ADXL357 not found at I2C address " TEXT(I2C_ADDRESS)
                ": check VDD, GND, SDA, SCL and ASEL; trying again every second\r\n"));
}
#endif

bool part_answers()
{
    uint8_t ids[adxl357::ID_BYTES];
    return read_registers(adxl357::DEVID_AD, ids, adxl357::ID_BYTES) && adxl357::ids_match(ids);
}

// Finds the part, resets it, sets range and rate and starts measuring.
bool start_part()
{
    if (!part_answers())
        return false;
    if (!write_register(adxl357::RESET, adxl357::RESET_CODE))
        return false;
    delay(adxl357::TURN_ON_MS);
    uint8_t range = 0;
    uint8_t filter = 0;
    return read_registers(adxl357::RANGE, &range, 1)
        && write_register(adxl357::RANGE, adxl357::range_register(range, RANGE))
        && read_registers(adxl357::FILTER, &filter, 1)
        && write_register(adxl357::FILTER, adxl357::filter_register(filter, adxl357::odr_code(RATE_HZ)))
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
        if (!measured)
            say_not_found();
        delay(1000);
    }
}

// Longer than three periods of the slowest rate.
const unsigned long PART_SILENT_MS = 1000;
unsigned long last_reading_ms = 0;

void setup()
{
    start_serial();
    start_bus();
    // The part powers up with the board: it answers after its turn-on time.
    delay(adxl357::TURN_ON_MS);
    find_part();
    // A first find that took a while is no silence of the part's.
    last_reading_ms = millis();
}

// Bytes no reading of a part has: all set (a MISO pulled high) or all clear
// (a MISO pulled low) on all three axes. A true reading of exactly 0 g on
// every axis passes the ID check that follows.
bool looks_impossible(const uint8_t* data)
{
    uint8_t all_set = 0xFF;
    uint8_t any_set = 0;
    for (uint8_t i = 0; i < adxl357::DATA_BYTES; ++i) {
        all_set &= data[i];
        any_set |= data[i];
    }
    return all_set == 0xFF || any_set == 0;
}

void loop()
{
    uint8_t status = 0;
    uint8_t data[adxl357::DATA_BYTES];
    // A STATUS no part would give: the part is not there (its MISO floats).
    if (!read_registers(adxl357::STATUS, &status, 1) || (status & adxl357::STATUS_RESERVED)) {
        find_part();
        last_reading_ms = millis();
        return;
    }
    if (!(status & adxl357::DATA_RDY)) {
        // A part gone from SPI reads as zeros, never ready, and one that lost
        // its supply for a moment is back in standby: after a silence it is
        // started again, or looked for until it answers.
        if (millis() - last_reading_ms > PART_SILENT_MS) {
            if (!start_part())
                find_part();
            last_reading_ms = millis();
        }
        return;
    }
    // The three axes in one burst, so all are of one instant.
    if (!read_registers(adxl357::XDATA3, data, adxl357::DATA_BYTES)
        || (looks_impossible(data) && !part_answers())) {
        find_part();
        last_reading_ms = millis();
        return;
    }
    last_reading_ms = millis();
    // The whole line at once, exact digits from the counts.
    send_line(adxl357::format_line(data, RANGE, line_to_fill()));
    measured = true;
}
