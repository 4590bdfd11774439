/*
 * Simulates an accelerometer's register file behind I2C and SPI, driven only by the clock cycle
 * each caller passes in. The bus calls and set_present first run advance, which makes the readings
 * now due and puts them in the data registers, then act on the bus. Both buses meet in
 * read_register and write_register, which share an auto-incrementing pointer. Each data byte read
 * is tagged with its reading's number, and end_transfer turns those tags into the whole, torn and
 * read-again counts. Call power_on on a new Part first: its zeroed registers have STANDBY clear,
 * so it would already be measuring.
 */
#include "adxl357_model.h"

#include <algorithm>
#include <cmath>

namespace adxl357_model {

namespace {

constexpr std::uint8_t STATUS = 0x04;
constexpr std::uint8_t FILTER = 0x28;
constexpr std::uint8_t RANGE = 0x2C;
constexpr std::uint8_t POWER_CTL = 0x2D;
constexpr std::uint8_t RESET = 0x2F;
constexpr std::uint8_t DATA_RDY = 0x01;
constexpr std::uint8_t STANDBY = 0x01;
constexpr std::uint8_t reset_code = 0x52;

// Registers the master cannot change: IDs, status, readings, FIFO, temperature.
bool read_only(std::uint8_t reg)
{
    return reg < 0x1E;
}

std::uint64_t cycles_per_reading(const Part& part)
{
    // 4000 Hz at code 0, half as many per step; codes above 10 read as 10.
    const int code = std::min(part.registers[FILTER] & 0x0F, 10);
    // At 16000000 cycles per second, code 0 gives 4000 cycles and code 2 gives 16000, which is
    // 1000 Hz.
    return part.cycles_per_second / 4000 * (std::uint64_t(1) << code);
}

bool measuring(const Part& part)
{
    return part.present && !(part.registers[POWER_CTL] & STANDBY);
}

void store_reading(Part& part, const Reading& reading)
{
    // The 20 bits fill the three bytes from the top, leaving the last byte's low nibble zero:
    // -12800 masks to 0xFCE00 and is stored as 0xFC, 0xE0, 0x00.
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint32_t bits = std::uint32_t(reading.counts[axis]) & 0xFFFFFu;
        std::uint8_t* bytes = part.registers + first_data_register + 3 * axis;
        bytes[0] = std::uint8_t(bits >> 12);
        bytes[1] = std::uint8_t(bits >> 4);
        bytes[2] = std::uint8_t((bits & 0x0F) << 4);
    }
}

void make_reading(Part& part, std::uint64_t cycle)
{
    // A negative number means there is no earlier reading, so the first one after power-on
    // replaces nothing and none is missed.
    if (part.current.number >= 0 && !part.current_read_whole)
        ++part.counters.missed;
    Reading reading;
    reading.number = part.counters.made++;
    reading.cycle = cycle;
    const Motion m = motion(double(cycle) / double(part.cycles_per_second));
    const double g[3] = {m.x, m.y, m.z};
    for (int axis = 0; axis < 3; ++axis)
        reading.counts[axis] = counts_of(g[axis], part.registers[RANGE]);
    part.current = reading;
    part.current_read_whole = false;
    store_reading(part, reading);
    part.registers[STATUS] |= DATA_RDY;
    if (part.on_reading)
        part.on_reading(reading);
}

// A reading that cannot be read any more (standby, reset, power gone) is
// no longer waiting: it counts as missed if it was never read whole.
void drop_current(Part& part)
{
    if (part.current.number >= 0 && !part.current_read_whole)
        ++part.counters.missed;
    part.current = Reading{};
    part.current_read_whole = true;
}

void begin_transfer(Part& part, bool reading)
{
    part.selected = true;
    part.reading = reading;
    // -2 marks a byte this burst has not read; read_register puts -1 where it was read with no
    // reading present. Both are negative, so neither can make a burst whole.
    std::fill(std::begin(part.data_from), std::end(part.data_from), -2);
}

// What the burst that just ended read of the readings.
void end_transfer(Part& part)
{
    if (!part.selected)
        return;
    part.selected = false;
    const std::int64_t first = part.data_from[0];
    // Whole needs all nine tags set; mixed needs only the first data byte and one later byte from
    // different readings. Tags 5,5,5,6,6,6,6,6,6 are torn, while a burst that stops after six
    // bytes of reading 5 changes no counter.
    bool whole = first >= 0;
    bool mixed = false;
    for (std::int64_t from : part.data_from) {
        whole = whole && from >= 0;
        mixed = mixed || (from >= 0 && first >= 0 && from != first);
    }
    if (mixed) {
        ++part.counters.torn;
    } else if (whole) {
        if (first == part.current.number && !part.current_read_whole) {
            part.current_read_whole = true;
            ++part.counters.read_whole;
        } else {
            ++part.counters.read_again;
        }
    }
}

void note_status_read(Part& part, std::uint8_t status, std::uint64_t cycle)
{
    // The open interval is closed before a new one starts, so one status read can do both. Ready
    // at cycle 1000 and read again at 5000 adds 4000 busy cycles.
    if (part.ready_seen) {
        part.busy_cycles += cycle - part.ready_seen_at;
        ++part.busy_readings;
        part.ready_seen = false;
    }
    if (status & DATA_RDY) {
        part.ready_seen = true;
        part.ready_seen_at = cycle;
    }
}

std::uint8_t read_register(Part& part, std::uint64_t cycle)
{
    const std::uint8_t reg = part.pointer;
    part.pointer = std::uint8_t((part.pointer + 1) % register_count);
    // The value is taken before DATA_RDY is cleared below, so the master still sees the bit that
    // this read clears.
    const std::uint8_t value = reg < register_count ? part.registers[reg] : 0;
    if (reg >= first_data_register && reg < first_data_register + data_register_count)
        part.data_from[reg - first_data_register] = part.current.number >= 0 ? part.current.number : -1;
    // The data sheet does not say what clears DATA_RDY; here reading STATUS
    // does. The firmware reads STATUS and then the data, so it works as
    // well with a part that clears it when the data are read.
    if (reg == STATUS) {
        part.registers[STATUS] &= std::uint8_t(~DATA_RDY);
        note_status_read(part, value, cycle);
    }
    return value;
}

void write_register(Part& part, std::uint8_t value, std::uint64_t cycle)
{
    const std::uint8_t reg = part.pointer;
    part.pointer = std::uint8_t((part.pointer + 1) % register_count);
    if (reg == RESET) {
        if (value == reset_code) {
            // Must come before power_on, which empties the current reading without counting it as
            // missed.
            drop_current(part);
            power_on(part);
        }
        return;
    }
    // The pointer has already moved on, so a burst that starts in read-only registers still
    // reaches the later ones at the right place.
    if (read_only(reg))
        return;
    // Sampled before the store, since the new value may be what changes the answer.
    const bool was_measuring = measuring(part);
    part.registers[reg] = value;
    // A new rate, or measuring again, starts the readings' schedule afresh.
    if (measuring(part) && (!was_measuring || reg == FILTER)) {
        // The next reading comes one full period from here. Writing FILTER restarts the wait even
        // if the rate is unchanged; writing RANGE does not, and only affects the scale of later
        // readings.
        part.measuring_since = cycle;
        part.readings_since = 0;
    } else if (was_measuring && !measuring(part)) {
        drop_current(part);
    }
}

}

Motion motion(double t)
{
    constexpr double pi = 3.14159265358979323846;
    return {0.5 * std::sin(2 * pi * 1.3 * t), -0.25 + 0.3 * std::sin(2 * pi * 0.7 * t + 1.0),
            1.0 + 0.1 * std::sin(2 * pi * 2.1 * t)};
}

std::int32_t counts_of(double g, std::uint8_t range_register)
{
    const int range = range_register & 0x03;
    // Codes 0 and 1 share the finest scale. There 1 g is 51200 counts, and 12 g would be 614400
    // but is clamped to 524287.
    const double per_g = range == 3 ? 12800 : range == 2 ? 25600 : 51200;
    const long counts = std::lround(g * per_g);
    return std::int32_t(std::clamp(counts, -524288L, 524287L));
}

void power_on(Part& part)
{
    // Only registers, the current reading and the busy-time mark are reset. Counters, the pointer
    // and the bus state are kept, so reading numbers run on across a reset.
    std::fill(std::begin(part.registers), std::end(part.registers), std::uint8_t(0));
    part.registers[0x00] = 0xAD;
    part.registers[0x01] = 0x1D;
    part.registers[0x02] = 0xED;
    part.registers[0x03] = 0x01;   // REVID
    part.registers[0x29] = 0x60;   // FIFO_SAMPLES
    part.registers[RANGE] = 0x81;  // +-10 g
    part.registers[POWER_CTL] = STANDBY;
    part.current = Reading{};
    part.current_read_whole = true;
    part.ready_seen = false;
}

void set_present(Part& part, bool present, std::uint64_t cycle)
{
    // Readings due before the change are made under the old state.
    advance(part, cycle);
    if (present == part.present)
        return;
    // The burst is settled while the current reading still exists; dropping it first would count a
    // reading already read whole as missed.
    end_transfer(part);
    drop_current(part);
    power_on(part);
    part.present = present;
}

void advance(Part& part, std::uint64_t cycle)
{
    if (!measuring(part))
        return;
    const std::uint64_t period = cycles_per_reading(part);
    for (;;) {
        // Each due time is worked out from the start of the schedule, so late calls cause no
        // drift. With a start of 1000 and a period of 4000, advancing to 9500 makes the readings
        // due at 5000 and 9000, each stamped with its own due cycle, and stops at 13000.
        const std::uint64_t due = part.measuring_since + std::uint64_t(part.readings_since + 1) * period;
        if (due > cycle)
            break;
        ++part.readings_since;
        make_reading(part, due);
    }
}

bool i2c_start(Part& part, std::uint8_t address, std::uint8_t address_byte, std::uint64_t cycle)
{
    advance(part, cycle);
    // A START ends the previous transfer even when it addresses another device, which is how a
    // repeated START is handled.
    end_transfer(part);
    if (!part.present || (address_byte >> 1) != address)
        return false;
    begin_transfer(part, address_byte & 1);
    // The next written byte names a register again. The pointer itself is kept, so a master can
    // write the register address, send a repeated START and read from there.
    part.pointer_set = false;
    return true;
}

bool i2c_write(Part& part, std::uint8_t byte, std::uint64_t cycle)
{
    advance(part, cycle);
    if (!part.selected || part.reading)
        return false;
    if (!part.pointer_set) {
        part.pointer = byte;
        part.pointer_set = true;
    } else {
        write_register(part, byte, cycle);
    }
    return true;
}

std::uint8_t i2c_read(Part& part, std::uint64_t cycle)
{
    advance(part, cycle);
    if (!part.selected || !part.reading)
        return 0xFF;
    return read_register(part, cycle);
}

void i2c_stop(Part& part, std::uint64_t cycle)
{
    advance(part, cycle);
    end_transfer(part);
}

void spi_select(Part& part, bool selected, std::uint64_t cycle)
{
    advance(part, cycle);
    if (selected && !part.selected && part.present) {
        // The direction is provisional; the first byte sets it. Selecting a part that is already
        // selected changes nothing, so the transfer goes on.
        begin_transfer(part, false);
        part.spi_bytes = 0;
    } else if (!selected) {
        end_transfer(part);
    }
}

std::uint8_t spi_transfer(Part& part, std::uint8_t mosi, std::uint64_t cycle)
{
    advance(part, cycle);
    // No part, or not selected: nothing drives MISO, and it reads what it
    // floats to.
    if (!part.selected)
        return part.idle_miso;
    // The first byte is only the command: 0x11 sets the pointer to 0x08 and selects reading, and
    // data follows from the second byte.
    if (part.spi_bytes++ == 0) {
        part.pointer = std::uint8_t(mosi >> 1);
        part.reading = mosi & 1;
        return 0x00;
    }
    if (part.reading)
        return read_register(part, cycle);
    write_register(part, mosi, cycle);
    return 0x00;
}

}
