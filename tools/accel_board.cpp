// accel-board: the device firmware, compiled for an Arduino Uno, running on
// a simulated ATmega328P at 16 MHz with a simulated ADXL357 on its I2C or SPI
// bus, its serial port on a pseudo-terminal.
//
// Prints the path of the port to open as its first line and, like an Uno
// whose USB adapter resets it when a port is opened, starts the board when a
// reader opens it, which it says on stderr. Simulated time keeps step with the wall clock, or with
// --fast runs as fast as the host can. The board stops after --seconds of
// simulated time, on SIGINT or SIGTERM, or once the reader has been gone for
// a second; it then says on stderr, in one line, what became of the part's
// readings, and after --seconds keeps the port open until the reader has
// gone, so the reader gets every line sent.
#include "adxl357_model.h"
#include "tool_options.h"
#include "pseudo_terminal.h"

#include <avr_ioport.h>
#include <avr_spi.h>
#include <avr_twi.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <unistd.h>

namespace {

const char* const tool = "accel-board";

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int)
{
    stop_requested = 1;
}

constexpr std::uint32_t board_hz = 16000000;
// The Uno's chip select for the part: digital pin 10, port B bit 2.
constexpr char chip_select_port = 'B';
constexpr int chip_select_bit = 2;
// SPCR's bit order, clock polarity and clock phase bits on an ATmega328P.
constexpr std::uint8_t spcr_dord = 1 << 5;
constexpr std::uint8_t spcr_cpol = 1 << 3;
constexpr std::uint8_t spcr_cpha = 1 << 2;
// More than this waiting for the reader and the board waits too.
constexpr std::size_t most_unsent = 64 * 1024;

enum class Wiring { i2c, spi };

struct Options {
    const char* firmware = nullptr;
    Wiring wiring = Wiring::i2c;
    std::uint8_t address = 0x1D;
    double seconds = 0;           // 0: no limit
    bool fast = false;
    bool part = true;
    double gone_at = -1;          // the part's wire comes loose here...
    double back_at = -1;          // ...and back here, in simulated seconds
    std::uint8_t idle_miso = 0x00;  // MISO with no part driving it
    double stuck_at = -1;         // the I2C bus is held from here...
    double free_at = -1;          // ...to here, in simulated seconds
    const char* readings = nullptr;
    const char* link = nullptr;
};

// The simulated board: the AVR, the part on its bus, the serial line.
struct Board {
    avr_t* avr = nullptr;
    adxl357_model::Part part;
    Options options;
    std::uint8_t twi_address_byte = 0;
    avr_irq_t* twi_input = nullptr;
    avr_twi_t* twi = nullptr;
    bool bus_held = false;
    avr_spi_t* spi = nullptr;
    std::uint8_t spi_sent = 0;
    bool spi_mode_right = true;
    std::string unsent;           // bytes the UART sent that the reader has not taken
    long long lines = 0;
    std::FILE* readings = nullptr;
};

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: accel-board --firmware ELF [--spi | --i2c-address 0x1D|0x53] [--seconds S] [--fast]\n"
                 "                   [--no-part | --part-gone S --part-back S] [--miso low|high]\n"
                 "                   [--bus-stuck S --bus-free S] [--readings FILE] [--link PATH]\n"
                 "  --firmware ELF   the device firmware built for an Arduino Uno (scripts/firmware)\n"
                 "  --spi            the part on SPI, chip select on pin 10 (default: I2C)\n"
                 "  --i2c-address A  the part's I2C address: 0x1D (ASEL low, the default) or 0x53\n"
                 "  --seconds S      end after S simulated seconds (default: no limit)\n"
                 "  --fast           run as fast as the host can, not at the wall clock's pace\n"
                 "  --no-part        nothing on the bus\n"
                 "  --part-gone S    the part's wire comes loose at simulated second S (between\n"
                 "                   transfers)...\n"
                 "  --part-back S    ...and is back at second S, the part starting from power-on\n"
                 "  --miso low|high  what SPI's MISO reads while no part drives it: low (default), or\n"
                 "                   high through a pull-up or a level shifter\n"
                 "  --bus-stuck S    the I2C bus is held from simulated second S (SDA held low by a\n"
                 "                   part after a loose contact: no transfer ends)...\n"
                 "  --bus-free S     ...to second S\n"
                 "  --readings FILE  write every reading the part makes: number, cycle, X Y Z counts\n"
                 "  --link PATH      also make PATH a symbolic link to the port\n"
                 "  --help           print this and exit\n");
}

bool seconds_in(const char* text, double& value)
{
    return number_in(text, 0, 1e6, value);
}

bool parse_options(int argc, char** argv, Options& options, bool& exit_now)
{
    static const option long_options[] = {
        {"firmware", required_argument, nullptr, 'f'}, {"spi", no_argument, nullptr, 's'},
        {"i2c-address", required_argument, nullptr, 'a'}, {"seconds", required_argument, nullptr, 't'},
        {"fast", no_argument, nullptr, 'F'}, {"no-part", no_argument, nullptr, 'n'},
        {"part-gone", required_argument, nullptr, 'g'}, {"part-back", required_argument, nullptr, 'b'},
        {"readings", required_argument, nullptr, 'r'}, {"link", required_argument, nullptr, 'l'},
        {"miso", required_argument, nullptr, 'm'}, {"bus-stuck", required_argument, nullptr, 'S'},
        {"bus-free", required_argument, nullptr, 'B'},
        {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", long_options, nullptr)) != -1) {
        switch (c) {
        case 'f': options.firmware = optarg; break;
        case 's': options.wiring = Wiring::spi; break;
        case 'a':
            if (std::strcmp(optarg, "0x1D") == 0 || std::strcmp(optarg, "0x1d") == 0)
                options.address = 0x1D;
            else if (std::strcmp(optarg, "0x53") == 0)
                options.address = 0x53;
            else
                return bad_value(tool, "i2c-address", optarg, "the part answers at 0x1D or 0x53");
            break;
        case 't':
            if (!seconds_in(optarg, options.seconds))
                return bad_value(tool, "seconds", optarg, "a number of seconds from 0 to 1000000");
            break;
        case 'F': options.fast = true; break;
        case 'n': options.part = false; break;
        case 'g':
            if (!seconds_in(optarg, options.gone_at))
                return bad_value(tool, "part-gone", optarg, "a number of seconds from 0 to 1000000");
            break;
        case 'b':
            if (!seconds_in(optarg, options.back_at))
                return bad_value(tool, "part-back", optarg, "a number of seconds from 0 to 1000000");
            break;
        case 'm':
            if (std::strcmp(optarg, "low") == 0)
                options.idle_miso = 0x00;
            else if (std::strcmp(optarg, "high") == 0)
                options.idle_miso = 0xFF;
            else
                return bad_value(tool, "miso", optarg, "MISO floats low or high");
            break;
        case 'S':
            if (!seconds_in(optarg, options.stuck_at))
                return bad_value(tool, "bus-stuck", optarg, "a number of seconds from 0 to 1000000");
            break;
        case 'B':
            if (!seconds_in(optarg, options.free_at))
                return bad_value(tool, "bus-free", optarg, "a number of seconds from 0 to 1000000");
            break;
        case 'r': options.readings = optarg; break;
        case 'l': options.link = optarg; break;
        case 'h':
            usage(stdout);
            exit_now = true;
            return true;
        default:
            return refuse_option(tool, c, argv);
        }
    }
    if (!only_options(tool, argc, argv))
        return false;
    if (!options.firmware) {
        std::fprintf(stderr, "accel-board: --firmware is needed (accel-board --help lists the options)\n");
        return false;
    }
    if ((options.gone_at >= 0) != (options.back_at >= 0) || (options.gone_at >= 0 && options.back_at <= options.gone_at)) {
        std::fprintf(stderr, "accel-board: --part-gone and --part-back go together, back after gone\n");
        return false;
    }
    if ((options.stuck_at >= 0) != (options.free_at >= 0) || (options.stuck_at >= 0 && options.free_at <= options.stuck_at)) {
        std::fprintf(stderr, "accel-board: --bus-stuck and --bus-free go together, free after stuck\n");
        return false;
    }
    return true;
}

// simavr's own messages: errors only, on stderr.
void simavr_logger(avr_t*, const int level, const char* format, va_list ap)
{
    if (level > LOG_ERROR)
        return;
    std::fputs("accel-board: simavr: ", stderr);
    std::vfprintf(stderr, format, ap);
}

void on_uart_byte(avr_irq_t*, std::uint32_t value, void* param)
{
    Board& board = *static_cast<Board*>(param);
    board.unsent.push_back(char(value));
    if (char(value) == '\n')
        ++board.lines;
}

// The AVR as I2C master: a START with the address byte, bytes written or
// asked for, a STOP. The part answers each at once, as the TWI model expects.
void on_twi(avr_irq_t*, std::uint32_t value, void* param)
{
    Board& board = *static_cast<Board*>(param);
    // A held bus carries nothing to the part.
    if (board.bus_held)
        return;
    avr_twi_msg_irq_t message;
    message.u.v = value;
    const std::uint64_t cycle = board.avr->cycle;
    adxl357_model::Part& part = board.part;
    if (message.u.twi.msg & TWI_COND_STOP)
        adxl357_model::i2c_stop(part, cycle);
    if (message.u.twi.msg & TWI_COND_START) {
        board.twi_address_byte = message.u.twi.addr;
        if (adxl357_model::i2c_start(part, board.options.address, message.u.twi.addr, cycle))
            avr_raise_irq(board.twi_input, avr_twi_irq_msg(TWI_COND_ACK, message.u.twi.addr, 1));
        return;
    }
    if (message.u.twi.msg & TWI_COND_WRITE) {
        if (adxl357_model::i2c_write(part, message.u.twi.data, cycle))
            avr_raise_irq(board.twi_input, avr_twi_irq_msg(TWI_COND_ACK, board.twi_address_byte, 1));
    } else if (message.u.twi.msg & TWI_COND_READ) {
        if (part.selected) {
            const std::uint8_t byte = adxl357_model::i2c_read(part, cycle);
            avr_raise_irq(board.twi_input, avr_twi_irq_msg(TWI_COND_READ, board.twi_address_byte, byte));
        }
    }
}

// simavr 1.6 takes 100 us for every SPI byte whatever the clock (its own
// comment says it should depend on it), which would hold the part to fewer
// than a thousand readings a second. So the board takes over the data
// register's writes and times each byte as the port's clock does: eight bits
// at the divider SPCR and SPSR set, 2 cycles a bit at 8 MHz.
avr_cycle_count_t on_spi_byte_done(avr_t* avr, avr_cycle_count_t, void* param)
{
    Board& board = *static_cast<Board*>(param);
    const std::uint8_t miso =
        board.spi_mode_right ? adxl357_model::spi_transfer(board.part, board.spi_sent, avr->cycle) : 0;
    // simavr's read of the data register gives the byte received.
    board.spi->input_data_register = miso;
    // Sets SPIF, which SPI.transfer() waits for.
    avr_raise_interrupt(avr, &board.spi->spi);
    return 0;
}

void on_spi_data_write(avr_t* avr, avr_io_addr_t address, std::uint8_t value, void* param)
{
    Board& board = *static_cast<Board*>(param);
    avr_spi_t* spi = board.spi;
    avr_regbit_clear(avr, spi->spi.raised);
    avr_core_watch_write(avr, address, value);
    if (!avr_regbit_get(avr, spi->spe) || !avr_regbit_get(avr, spi->mstr))
        return;
    static const std::uint32_t dividers[4] = {4, 16, 64, 128};
    std::uint32_t divider = dividers[avr->data[spi->r_spcr] & 0x03];
    if (avr_regbit_get(avr, spi->spr[2]))
        divider >>= 1;
    // The part takes mode 0, most significant bit first; in another mode it
    // reads the wrong bits, here none at all.
    const std::uint8_t control = avr->data[spi->r_spcr];
    board.spi_mode_right = (control & (spcr_dord | spcr_cpol | spcr_cpha)) == 0;
    board.spi_sent = value;
    avr_cycle_timer_register(avr, 8 * divider, on_spi_byte_done, &board);
}

avr_io_t* find_io(avr_t* avr, const char* kind)
{
    for (avr_io_t* io = avr->io_port; io; io = io->next) {
        if (io->kind && std::strcmp(io->kind, kind) == 0)
            return io;
    }
    return nullptr;
}

// A bus held by a part (SDA low): the TWI never finishes what it began, so
// the flag that says it did is taken back as soon as it is raised.
void hold_bus(Board& board)
{
    if (board.twi && avr_regbit_get(board.avr, board.twi->twi.raised))
        avr_clear_interrupt(board.avr, &board.twi->twi);
}

void on_chip_select(avr_irq_t*, std::uint32_t value, void* param)
{
    Board& board = *static_cast<Board*>(param);
    adxl357_model::spi_select(board.part, value == 0, board.avr->cycle);
}

// Hands the reader what the UART sent. With too much waiting, or with
// `all`, the board waits for the reader (in simulated time nothing passes
// meanwhile).
Sent send_unsent(Board& board, int master, bool all = false)
{
    return send_to_reader(master, board.unsent, all ? 0 : most_unsent, stop_requested);
}

void write_reading(std::FILE* file, const adxl357_model::Reading& reading)
{
    std::fprintf(file, "%lld %llu %ld %ld %ld\n", static_cast<long long>(reading.number),
                 static_cast<unsigned long long>(reading.cycle), long(reading.counts[0]), long(reading.counts[1]),
                 long(reading.counts[2]));
}

// False if the simulated chip lacks the port the wiring needs.
bool wire_up(Board& board)
{
    avr_t* avr = board.avr;
    std::uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    // Neither the lines echoed on simavr's console nor a host sleep each
    // time the firmware polls the UART's status, which would hold the board
    // far below the wall clock's pace.
    flags &= ~std::uint32_t(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), on_uart_byte, &board);
    if (board.options.wiring == Wiring::i2c) {
        board.twi_input = avr_io_getirq(avr, AVR_IOCTL_TWI_GETIRQ(0), TWI_IRQ_INPUT);
        board.twi = reinterpret_cast<avr_twi_t*>(find_io(avr, "twi"));
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_TWI_GETIRQ(0), TWI_IRQ_OUTPUT), on_twi, &board);
    } else {
        board.spi = reinterpret_cast<avr_spi_t*>(find_io(avr, "spi"));
        if (!board.spi)
            return false;
        auto& data_register = avr->io[AVR_DATA_TO_IO(board.spi->r_spdr)].w;
        data_register.c = on_spi_data_write;
        data_register.param = &board;
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(chip_select_port), chip_select_bit),
                                on_chip_select, &board);
    }
    return true;
}

}

int main(int argc, char** argv)
{
    Board board;
    bool exit_now = false;
    if (!parse_options(argc, argv, board.options, exit_now))
        return 2;
    if (exit_now)
        return 0;
    const Options& options = board.options;

    avr_global_logger_set(simavr_logger);
    elf_firmware_t firmware{};
    errno = 0;
    if (access(options.firmware, R_OK) != 0 || elf_read_firmware(options.firmware, &firmware) != 0
        || !firmware.flash || firmware.flashsize == 0) {
        std::fprintf(stderr, "accel-board: cannot load the firmware %s: %s\n", options.firmware,
                     errno ? std::strerror(errno) : "not an AVR program");
        return 1;
    }
    board.avr = avr_make_mcu_by_name("atmega328p");
    if (!board.avr || avr_init(board.avr) != 0) {
        std::fprintf(stderr, "accel-board: simavr cannot make an ATmega328P\n");
        return 1;
    }
    // The Arduino build names no clock in the program; an Uno's is 16 MHz.
    avr_load_firmware(board.avr, &firmware);
    board.avr->frequency = board_hz;
    board.part.cycles_per_second = board_hz;
    adxl357_model::power_on(board.part);
    board.part.present = options.part;
    board.part.idle_miso = options.idle_miso;
    if (options.readings) {
        board.readings = std::fopen(options.readings, "w");
        if (!board.readings) {
            std::fprintf(stderr, "accel-board: cannot write %s: %s\n", options.readings, std::strerror(errno));
            return 1;
        }
        board.part.on_reading = [&board](const adxl357_model::Reading& reading) {
            write_reading(board.readings, reading);
        };
    }
    if (!wire_up(board)) {
        std::fprintf(stderr, "accel-board: simavr's ATmega328P has no SPI port\n");
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = request_stop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    PseudoTerminal device = open_pseudo_terminal();
    if (device.master < 0) {
        std::fprintf(stderr, "accel-board: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    fcntl(device.master, F_SETFL, fcntl(device.master, F_GETFL) | O_NONBLOCK);
    if (options.link) {
        unlink(options.link);
        if (symlink(device.path.c_str(), options.link) != 0) {
            std::fprintf(stderr, "accel-board: cannot link %s: %s\n", options.link, std::strerror(errno));
            return 1;
        }
    }
    std::printf("%s\n", device.path.c_str());
    std::fflush(stdout);
    while (!stop_requested && !reader_present(device))
        usleep(10000);
    std::fprintf(stderr, "accel-board: %s is open; the board starts\n", device.path.c_str());
    std::fflush(stderr);

    // A step of simulated time between looks at the clock and the reader.
    const std::uint64_t step = board_hz / 1000;
    const std::uint64_t end_cycle = options.seconds > 0 ? std::uint64_t(options.seconds * board_hz) : 0;
    const bool loose_wire = options.gone_at >= 0;
    const std::uint64_t gone_cycle = loose_wire ? std::uint64_t(options.gone_at * board_hz) : 0;
    const std::uint64_t back_cycle = loose_wire ? std::uint64_t(options.back_at * board_hz) : 0;
    const bool held_bus = options.stuck_at >= 0;
    const std::uint64_t stuck_cycle = held_bus ? std::uint64_t(options.stuck_at * board_hz) : 0;
    const std::uint64_t free_cycle = held_bus ? std::uint64_t(options.free_at * board_hz) : 0;
    const double started = now_seconds();
    double worst_lag = 0;
    Sent sent = Sent::ok;
    const char* ended = nullptr;
    std::uint64_t next_look = step;
    while (sent == Sent::ok && !stop_requested) {
        const int state = avr_run(board.avr);
        if (state == cpu_Done || state == cpu_Crashed) {
            ended = state == cpu_Crashed ? "the firmware crashed" : "the firmware stopped";
            break;
        }
        const std::uint64_t cycle = board.avr->cycle;
        // The wire comes loose between transfers: on SPI nothing tells the
        // firmware that the bytes of a burst cut short are not the part's,
        // so a wire that comes loose in the middle of one gives one wrong
        // reading, and no firmware can tell. What is checked is what follows.
        if (loose_wire && cycle >= gone_cycle && cycle < back_cycle && board.part.present && !board.part.selected)
            adxl357_model::set_present(board.part, false, cycle);
        if (loose_wire && cycle >= back_cycle && !board.part.present)
            adxl357_model::set_present(board.part, true, cycle);
        board.bus_held = held_bus && cycle >= stuck_cycle && cycle < free_cycle;
        if (board.bus_held)
            hold_bus(board);
        if (cycle < next_look)
            continue;
        next_look = cycle + step;
        sent = send_unsent(board, device.master);
        if (end_cycle && cycle >= end_cycle)
            break;
        if (!options.fast) {
            const double due = started + double(cycle) / board_hz;
            const double lag = now_seconds() - due;
            if (lag < 0)
                usleep(useconds_t(-lag * 1e6));
            else if (lag > worst_lag)
                worst_lag = lag;
        }
    }
    adxl357_model::advance(board.part, board.avr->cycle);
    if (sent == Sent::ok && !stop_requested)
        sent = send_unsent(board, device.master, true);
    if (board.readings)
        std::fclose(board.readings);

    const double simulated = double(board.avr->cycle) / board_hz;
    const adxl357_model::Counters& counted = board.part.counters;
    const adxl357_model::Part& part = board.part;
    std::fprintf(stderr,
                 "accel-board: %.3f simulated seconds in %.2f s%s; readings made %lld, read whole %lld, missed %lld, "
                 "torn %lld, read again %lld; lines sent %lld (%.1f per simulated second)",
                 simulated, now_seconds() - started, options.fast ? " (fast)" : "", static_cast<long long>(counted.made),
                 static_cast<long long>(counted.read_whole), static_cast<long long>(counted.missed),
                 static_cast<long long>(counted.torn), static_cast<long long>(counted.read_again), board.lines,
                 simulated > 0 ? double(board.lines) / simulated : 0.0);
    if (part.busy_readings > 0) {
        const double cycles = double(part.busy_cycles) / double(part.busy_readings);
        const double per_second = simulated > 0 ? double(counted.read_whole) / simulated : 0;
        std::fprintf(stderr, "; %.0f cycles a reading from the status read that finds it to the next (%.1f%% of the board)",
                     cycles, 100.0 * cycles * per_second / board_hz);
    }
    if (!options.fast)
        std::fprintf(stderr, "; behind the wall clock at worst %.3f s", worst_lag);
    if (sent == Sent::reader_gone)
        std::fprintf(stderr, "; reader gone");
    if (ended)
        std::fprintf(stderr, "; %s", ended);
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    // Closing the port would cut off what the reader has not taken yet.
    if (sent == Sent::ok && !stop_requested && !ended)
        wait_for_reader_to_leave(device, stop_requested);
    close_pseudo_terminal(device);
    if (options.link)
        unlink(options.link);
    return ended ? 1 : 0;
}
