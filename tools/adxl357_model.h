#pragma once

// A simulated ADXL357 as its bus master sees it, on I2C or SPI, in the
// simulated board's clock cycles. Written from the part's register facts:
// IDs 0xAD 0x1D 0xED at 0x00..0x02, STATUS at 0x04 (bit 0 DATA_RDY), the
// readings at 0x08..0x10 (X, Y, Z, three bytes each, 20-bit two's complement
// left-justified), FILTER 0x28 (bits 3:0 the output data rate, 4000 Hz
// halved per step), RANGE 0x2C (bits 1:0: 1 = +-10 g, 2 = +-20 g,
// 3 = +-40 g), POWER_CTL 0x2D (bit 0 STANDBY, set after reset), RESET 0x2F
// (0x52 restores every default). A burst read goes on to the next register
// for each further byte, on either bus.
//
// Readings follow a known motion in simulated time, so every reading is known
// exactly, and the model keeps count of what became of each one.

#include <cstdint>
#include <functional>
#include <vector>

namespace adxl357_model {

inline constexpr std::uint8_t register_count = 0x30;
inline constexpr std::uint8_t first_data_register = 0x08;
inline constexpr std::uint8_t data_register_count = 9;

// What the part feels at simulated second t, in g: a slow sine per axis, and
// 1 g on Z.
struct Motion {
    double x, y, z;
};
Motion motion(double t);

// One reading: its number (from 0, in the order made), when it was made,
// and its counts.
struct Reading {
    std::int64_t number = -1;
    std::uint64_t cycle = 0;
    std::int32_t counts[3] = {0, 0, 0};
};

struct Counters {
    std::int64_t made = 0;
    std::int64_t read_whole = 0;   // nine data bytes of this reading alone in one burst
    std::int64_t missed = 0;       // replaced before they were read whole
    std::int64_t torn = 0;         // bursts that mixed two readings
    std::int64_t read_again = 0;   // bursts of a reading already read whole
};

struct Part {
    std::uint64_t cycles_per_second = 16000000;
    bool present = true;           // answers on its bus
    // What MISO reads while no part drives it: low when nothing pulls it, or
    // 0xFF through a pull-up or a level shifter.
    std::uint8_t idle_miso = 0x00;
    std::uint8_t registers[register_count] = {};
    Reading current;               // what the data registers hold
    bool current_read_whole = false;
    std::uint64_t measuring_since = 0;  // cycle STANDBY was cleared or the rate set
    std::int64_t readings_since = 0;    // readings made since then
    Counters counters;
    // Called for every reading made (the board can write them down).
    std::function<void(const Reading&)> on_reading;

    // Bus state: one transfer is one I2C transaction (START to STOP or a
    // repeated START) or one SPI chip select.
    bool selected = false;
    bool reading = false;          // the transfer reads (I2C: address with R)
    bool pointer_set = false;
    std::uint8_t pointer = 0;
    std::int64_t data_from[data_register_count] = {};  // the reading each data byte of this burst came from
    int spi_bytes = 0;             // bytes into this SPI transfer

    // The loop's own time: from a status read that finds a reading to the
    // next status read.
    std::uint64_t ready_seen_at = 0;
    bool ready_seen = false;
    std::uint64_t busy_cycles = 0;
    std::int64_t busy_readings = 0;
};

// Power-on: every register at its default, standby.
void power_on(Part& part);

// A loose wire: a part that goes away answers nothing and makes no
// readings; when it comes back it starts from power-on.
void set_present(Part& part, bool present, std::uint64_t cycle);

// Makes every reading due by `cycle`; the model's notion of time moves only
// through this and the bus calls, which call it first.
void advance(Part& part, std::uint64_t cycle);

// I2C, 7-bit address `address`: a START (or repeated START) with the address
// byte; true when the part acknowledges.
bool i2c_start(Part& part, std::uint8_t address, std::uint8_t address_byte, std::uint64_t cycle);
// A byte written after the address; true when acknowledged.
bool i2c_write(Part& part, std::uint8_t byte, std::uint64_t cycle);
// The next byte read.
std::uint8_t i2c_read(Part& part, std::uint64_t cycle);
void i2c_stop(Part& part, std::uint64_t cycle);

// SPI, mode 0: chip select low begins a transfer, high ends it. The first
// byte is the register address shifted left by one, bit 0 set to read.
void spi_select(Part& part, bool selected, std::uint64_t cycle);
// One byte each way: what the master sent, what the part answers.
std::uint8_t spi_transfer(Part& part, std::uint8_t mosi, std::uint64_t cycle);

// The counts for g at the part's range, clamped to 20 bits.
std::int32_t counts_of(double g, std::uint8_t range_register);

}
