// accel-sim: a simulated ADXL357 on a pseudo-terminal.
//
// Prints the path of the port to open as its first line, waits for a reader,
// then writes one reading per line ("X Y Z" in g, CR LF ended) at a fixed
// rate. Once done sending (after --count lines, on SIGINT or SIGTERM, or when
// the reader is gone) it says on stderr what it sent and how far behind its
// schedule it fell; it ends on SIGINT or SIGTERM, or once its reader has been
// gone for a second, so a reader never loses the lines it has not taken yet.
// With --adxl357 it sends what the device firmware sends: readings of the
// part's 20-bit counts at +-10 g, six digits after the point, 125 a second.
#include "adxl357.h"
#include "tool_options.h"
#include "pseudo_terminal.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char* const tool = "accel-sim";

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int)
{
    stop_requested = 1;
}

struct Options {
    double rate = -1;      // lines per second; 0: as fast as the port takes them
    bool adxl357 = false;  // the device firmware's lines
    double delay = 0.0;    // seconds between the reader's arrival and the first line
    long long count = 0;   // 0: no limit
    const char* file = nullptr;
    const char* link = nullptr;
};

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: accel-sim [--adxl357] [--rate LINES_PER_SECOND] [--count LINES] [--delay SECONDS] [--file PATH] [--link PATH]\n"
                 "  --adxl357  send what the device firmware sends: 125 readings a second of the\n"
                 "             part's counts at +-10 g, six digits after the point\n"
                 "  --rate N   lines per second, 0.1 to 1000000 (default 100, or 125 with\n"
                 "             --adxl357; 0 sends as fast as the port takes them)\n"
                 "  --delay S  wait S seconds (0 to 86400) after the port is opened before the\n"
                 "             first line\n"
                 "  --count N  stop after N lines (default: no limit)\n"
                 "  --file P   send the lines of file P verbatim instead of readings, at the\n"
                 "             rate (--rate 0: as fast as the port takes them)\n"
                 "  --link P   also make P a symbolic link to the port\n"
                 "  --help     print this and exit\n"
                 "  --version  print the version and exit\n");
}

// False with one line said when the options are not right; `exit_now` for --help.
bool parse_options(int argc, char** argv, Options& options, bool& exit_now)
{
    static const option long_options[] = {
        {"adxl357", no_argument, nullptr, 'a'}, {"rate", required_argument, nullptr, 'r'},
        {"count", required_argument, nullptr, 'c'}, {"delay", required_argument, nullptr, 'd'},
        {"file", required_argument, nullptr, 'f'}, {"link", required_argument, nullptr, 'l'},
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'v'}, {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":", long_options, nullptr)) != -1) {
        double value = 0;
        switch (c) {
        case 'a':
            options.adxl357 = true;
            break;
        case 'r':
            if (!number_in(optarg, 0, 1e6, value) || (value > 0 && value < 0.1))
                return bad_value(tool, "rate", optarg, "the rate must be 0 or a number from 0.1 to 1000000");
            options.rate = value;
            break;
        case 'd':
            if (!number_in(optarg, 0, 86400, value))
                return bad_value(tool, "delay", optarg, "the delay must be a number of seconds from 0 to 86400");
            options.delay = value;
            break;
        case 'c':
            if (!number_in(optarg, 0, 9e15, value) || value != std::floor(value))
                return bad_value(tool, "count", optarg, "the count must be a whole number, 0 or more");
            options.count = static_cast<long long>(value);
            break;
        case 'f':
            options.file = optarg;
            break;
        case 'l':
            options.link = optarg;
            break;
        case 'h':
            usage(stdout);
            exit_now = true;
            return true;
        case 'v':
            std::printf("accel-sim %s\n", ACCEL_PLOT_VERSION);
            exit_now = true;
            return true;
        default:
            return refuse_option(tool, c, argv);
        }
    }
    if (!only_options(tool, argc, argv))
        return false;
    if (options.rate < 0)
        options.rate = options.adxl357 ? 125.0 : 100.0;
    return true;
}

void sleep_until(double when)
{
    double wait = when - now_seconds();
    if (wait <= 0)
        return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(wait);
    ts.tv_nsec = static_cast<long>((wait - static_cast<double>(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);
}

// What the simulated part feels, in g.
struct Motion {
    double x, y, z;
};

// Z near 1 g, X and Y near 0, each with a slow wobble and a little noise.
Motion motion(double t, std::mt19937& random)
{
    std::normal_distribution<double> noise(0.0, 0.002);
    const double x = 0.1 * std::sin(2 * M_PI * 0.5 * t) + noise(random);
    const double y = -0.02 + 0.08 * std::sin(2 * M_PI * 0.3 * t + 1.0) + noise(random);
    const double z = 1.0 + 0.05 * std::sin(2 * M_PI * 0.2 * t) + noise(random);
    return {x, y, z};
}

// X is given to 3 decimals, then 9 more digits hold the line's index (modulo
// a thousand million: 10,000 s at 100,000 lines/s), so a check can tell every
// line apart: index = llround(|X| * 1e12) % 1000000000.
std::string reading(long long index, double t, std::mt19937& random)
{
    const auto [x, y, z] = motion(t, random);
    const long milli_g = std::lround(std::fabs(x) * 1000);
    char line[96];
    int n = std::snprintf(line, sizeof line, "%s%ld.%03ld%09lld %.6f %.6f\r\n", x < 0 && milli_g > 0 ? "-" : "",
                          milli_g / 1000, milli_g % 1000, index % 1000000000, y, z);
    return std::string(line, static_cast<std::size_t>(n));
}

// The same motion as the part would measure it: counts of 1/51200 g, nine
// data bytes read in one burst, written as the firmware writes them.
std::string firmware_reading(double t, std::mt19937& random)
{
    const Motion m = motion(t, random);
    const double g[3] = {m.x, m.y, m.z};
    uint8_t data[adxl357::DATA_BYTES];
    for (int axis = 0; axis < 3; ++axis) {
        const long raw = std::lround(g[axis] * double(adxl357::sensitivity(adxl357::range_10g)));
        adxl357::raw_to_bytes(std::clamp(raw, -524288L, 524287L), data + 3 * axis);
    }
    char line[adxl357::MAX_LINE_CHARS];
    return std::string(line, adxl357::format_line(data, adxl357::range_10g, line));
}

}

int main(int argc, char** argv)
{
    Options options;
    bool exit_now = false;
    if (!parse_options(argc, argv, options, exit_now))
        return 2;
    if (exit_now)
        return 0;

    std::string file_bytes;
    if (options.file) {
        std::ifstream in(options.file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "accel-sim: cannot read %s: %s\n", options.file, std::strerror(errno));
            return 1;
        }
        file_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    struct sigaction action {};
    action.sa_handler = request_stop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const PseudoTerminal device = open_pseudo_terminal();
    const int master = device.master;
    const std::string& path = device.path;
    if (master < 0) {
        std::fprintf(stderr, "accel-sim: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (options.link) {
        unlink(options.link);
        if (symlink(path.c_str(), options.link) != 0) {
            std::fprintf(stderr, "accel-sim: cannot link %s: %s\n", options.link, std::strerror(errno));
            return 1;
        }
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    while (!stop_requested && !reader_present(device))
        usleep(10000);
    sleep_until(now_seconds() + options.delay);

    long long sent = 0;
    long long worst_lag = 0;
    long long final_lag = 0;
    Sent state = Sent::ok;
    {
        std::mt19937 random(12345);
        const double start = now_seconds();
        std::size_t file_at = 0;  // the file's next line
        while (state == Sent::ok && !stop_requested && (options.count == 0 || sent < options.count)) {
            if (options.file && file_at >= file_bytes.size())
                break;
            if (options.rate > 0)
                sleep_until(start + static_cast<double>(sent) / options.rate);
            const double t = now_seconds() - start;
            std::string line;
            if (options.file) {
                // A line with its own end, as the file has it; the last may have none.
                const std::size_t end = file_bytes.find('\n', file_at);
                const std::size_t next = end == std::string::npos ? file_bytes.size() : end + 1;
                line = file_bytes.substr(file_at, next - file_at);
                file_at = next;
            } else {
                line = options.adxl357 ? firmware_reading(t, random) : reading(sent, t, random);
            }
            state = send_to_reader(master, line, 0, stop_requested);
            if (state != Sent::ok)
                break;
            ++sent;
            if (options.rate > 0) {
                long long scheduled = static_cast<long long>((now_seconds() - start) * options.rate) + 1;
                final_lag = scheduled > sent ? scheduled - sent : 0;
                if (final_lag > worst_lag)
                    worst_lag = final_lag;
            }
        }
    }
    std::fprintf(stderr, "accel-sim: sent %lld lines; behind schedule at the end: %lld lines, at worst: %lld lines%s\n",
                 sent, final_lag, worst_lag, state == Sent::reader_gone ? "; reader gone" : "");
    std::fflush(stderr);
    // Keep the port open until the reader has been gone for a second, so
    // what it has not taken yet is not cut off.
    if (state == Sent::ok && !stop_requested)
        wait_for_reader_to_leave(device, stop_requested);
    close(master);
    if (options.link)
        unlink(options.link);
    return 0;
}
