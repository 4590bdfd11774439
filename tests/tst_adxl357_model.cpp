// The simulated ADXL357 as a bus master sees it: what the simulated board's
// findings rest on, checked without a board.
#include "adxl357_model.h"

#include <QtTest>

#include <vector>

using namespace adxl357_model;

namespace {

constexpr std::uint64_t hz = 16000000;
constexpr std::uint8_t address = 0x1D;

enum class Bus { i2c, spi };

// Register reads and writes as the firmware makes them, on either bus.
struct Master {
    Part& part;
    Bus bus;
    std::uint64_t cycle = 0;

    std::vector<std::uint8_t> read(std::uint8_t first, int count, std::uint64_t at)
    {
        cycle = at;
        std::vector<std::uint8_t> bytes;
        if (bus == Bus::i2c) {
            if (!i2c_start(part, address, std::uint8_t(address << 1), cycle) || !i2c_write(part, first, cycle))
                return bytes;
            i2c_start(part, address, std::uint8_t(address << 1 | 1), cycle);
            for (int i = 0; i < count; ++i)
                bytes.push_back(i2c_read(part, cycle));
            i2c_stop(part, cycle);
        } else {
            spi_select(part, true, cycle);
            spi_transfer(part, std::uint8_t(first << 1 | 1), cycle);
            for (int i = 0; i < count; ++i)
                bytes.push_back(spi_transfer(part, 0, cycle));
            spi_select(part, false, cycle);
        }
        return bytes;
    }

    void write(std::uint8_t reg, std::uint8_t value, std::uint64_t at)
    {
        cycle = at;
        if (bus == Bus::i2c) {
            i2c_start(part, address, std::uint8_t(address << 1), cycle);
            i2c_write(part, reg, cycle);
            i2c_write(part, value, cycle);
            i2c_stop(part, cycle);
        } else {
            spi_select(part, true, cycle);
            spi_transfer(part, std::uint8_t(reg << 1), cycle);
            spi_transfer(part, value, cycle);
            spi_select(part, false, cycle);
        }
    }
};

// A count from its three data bytes, decoded here rather than by the
// firmware's own code.
std::int32_t count_of(const std::uint8_t* bytes)
{
    std::int32_t value = (std::int32_t(bytes[0]) << 12) | (std::int32_t(bytes[1]) << 4) | (bytes[2] >> 4);
    return value >= 0x80000 ? value - 0x100000 : value;
}

}

Q_DECLARE_METATYPE(Bus)

namespace {

void add_bus_rows()
{
    QTest::addColumn<Bus>("bus");
    QTest::newRow("I2C") << Bus::i2c;
    QTest::newRow("SPI") << Bus::spi;
}

}

class TestAdxl357Model : public QObject {
    Q_OBJECT
private slots:
    void ids_and_registers_in_a_burst_data() { add_bus_rows(); }
    void ids_and_registers_in_a_burst();
    void readings_at_the_filter_rate_once_out_of_standby_data() { add_bus_rows(); }
    void readings_at_the_filter_rate_once_out_of_standby();
    void reset_restores_standby_and_the_defaults();
    void what_became_of_each_reading();
    void a_part_gone_answers_nothing_and_comes_back_in_standby();
};

void TestAdxl357Model::ids_and_registers_in_a_burst()
{
    QFETCH(Bus, bus);
    Part part;
    power_on(part);
    Master master{part, bus};
    QCOMPARE(master.read(0x00, 4, 0), (std::vector<std::uint8_t>{0xAD, 0x1D, 0xED, 0x01}));
    // RANGE and POWER_CTL after power-on: +-10 g, standby.
    QCOMPARE(master.read(0x2C, 2, 0), (std::vector<std::uint8_t>{0x81, 0x01}));
    master.write(0x2C, 0x83, 0);
    QCOMPARE(master.read(0x2C, 1, 0), std::vector<std::uint8_t>{0x83});
    // IDs cannot be written.
    master.write(0x00, 0x12, 0);
    QCOMPARE(master.read(0x00, 1, 0), std::vector<std::uint8_t>{0xAD});
    if (bus == Bus::i2c)
        QVERIFY(!i2c_start(part, address, 0x53 << 1, 0));
}

void TestAdxl357Model::readings_at_the_filter_rate_once_out_of_standby()
{
    QFETCH(Bus, bus);
    Part part;
    power_on(part);
    std::vector<Reading> made;
    part.on_reading = [&](const Reading& reading) { made.push_back(reading); };
    Master master{part, bus};
    advance(part, hz);
    QCOMPARE(made.size(), std::size_t(0));
    master.write(0x28, 0x05, hz);  // 125 Hz
    master.write(0x2D, 0x00, hz);  // measure
    QCOMPARE(master.read(0x04, 1, hz)[0] & 0x01, 0);
    // One period on: a reading, DATA_RDY set until STATUS is read.
    QCOMPARE(master.read(0x04, 1, hz + hz / 125)[0] & 0x01, 1);
    QCOMPARE(master.read(0x04, 1, hz + hz / 125)[0] & 0x01, 0);
    const std::vector<std::uint8_t> data = master.read(0x08, 9, hz + hz / 125);
    QCOMPARE(made.size(), std::size_t(1));
    const Motion m = motion(double(made[0].cycle) / hz);
    QCOMPARE(count_of(&data[0]), counts_of(m.x, 0x81));
    QCOMPARE(count_of(&data[3]), counts_of(m.y, 0x81));
    QCOMPARE(count_of(&data[6]), counts_of(m.z, 0x81));
    QCOMPARE(made[0].counts[2], counts_of(m.z, 0x81));
    QVERIFY(std::abs(made[0].counts[2] - 51200) < 6000);  // Z near 1 g

    advance(part, 2 * hz);
    QCOMPARE(made.size(), std::size_t(125));
    QCOMPARE(made.back().cycle - made.front().cycle, std::uint64_t(124 * hz / 125));

    // A faster rate from now on, not for the time already measured.
    master.write(0x28, 0x00, 2 * hz);  // 4000 Hz
    advance(part, 2 * hz + hz / 100);
    QCOMPARE(made.size(), std::size_t(125 + 40));
}

void TestAdxl357Model::reset_restores_standby_and_the_defaults()
{
    Part part;
    power_on(part);
    Master master{part, Bus::spi};
    master.write(0x2C, 0x83, 0);
    master.write(0x2D, 0x00, 0);
    advance(part, hz / 10);
    const std::int64_t made = part.counters.made;
    QVERIFY(made > 0);
    master.write(0x2F, 0x52, hz / 10);
    QCOMPARE(master.read(0x2C, 2, hz / 10), (std::vector<std::uint8_t>{0x81, 0x01}));
    advance(part, hz);
    QCOMPARE(part.counters.made, made);
}

// Read whole, read again, missed, torn: one burst each.
void TestAdxl357Model::what_became_of_each_reading()
{
    Part part;
    power_on(part);
    Master master{part, Bus::i2c};
    master.write(0x2D, 0x00, 0);  // 4000 Hz: a reading each 4000 cycles
    const std::uint64_t period = 4000;
    master.read(0x08, 9, period + 10);
    QCOMPARE(part.counters.read_whole, 1);
    master.read(0x08, 9, period + 20);
    QCOMPARE(part.counters.read_again, 1);
    // The next two made, neither read: the first of them is missed once the
    // second replaces it.
    advance(part, 3 * period + 10);
    QCOMPARE(part.counters.made, 3);
    QCOMPARE(part.counters.missed, 1);
    // A burst the next reading lands in is torn, and that reading missed
    // once the one after replaces it.
    i2c_start(part, address, address << 1, 4 * period - 10);
    i2c_write(part, 0x08, 4 * period - 10);
    i2c_start(part, address, address << 1 | 1, 4 * period - 10);
    for (int i = 0; i < 4; ++i)
        i2c_read(part, 4 * period - 10);
    for (int i = 0; i < 5; ++i)
        i2c_read(part, 4 * period + 10);
    i2c_stop(part, 4 * period + 10);
    QCOMPARE(part.counters.torn, 1);
    QCOMPARE(part.counters.read_whole, 1);
    advance(part, 5 * period);
    QCOMPARE(part.counters.missed, 3);
    // A burst of fewer than nine data bytes reads no reading whole.
    master.read(0x08, 8, 5 * period + 10);
    QCOMPARE(part.counters.read_whole, 1);
    QCOMPARE(part.counters.torn, 1);
}

void TestAdxl357Model::a_part_gone_answers_nothing_and_comes_back_in_standby()
{
    Part part;
    power_on(part);
    Master master{part, Bus::i2c};
    master.write(0x2D, 0x00, 0);
    advance(part, hz / 100);
    set_present(part, false, hz / 100);
    const std::int64_t made = part.counters.made;
    QVERIFY(!i2c_start(part, address, address << 1, hz / 50));
    Master spi{part, Bus::spi};
    QCOMPARE(spi.read(0x00, 3, hz / 50), (std::vector<std::uint8_t>{0, 0, 0}));
    // With MISO pulled high (a pull-up, a level shifter) a missing part reads
    // as 0xFF: STATUS then has every bit set, DATA_RDY among them.
    part.idle_miso = 0xFF;
    QCOMPARE(spi.read(0x04, 2, hz / 50), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    advance(part, hz);
    QCOMPARE(part.counters.made, made);
    set_present(part, true, hz);
    QCOMPARE(master.read(0x2D, 1, hz), std::vector<std::uint8_t>{0x01});
}

QTEST_GUILESS_MAIN(TestAdxl357Model)
#include "tst_adxl357_model.moc"
