// accel-make-run: the three logs of a recorded run, made up, for the review
// window's figures: a vibration with noise and, every so often, a spike of a
// single sample, up in X and Z and down in Y.
//   accel-make-run DIR SAMPLES
#include "run_files/format_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: accel-make-run DIR SAMPLES\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long long samples = std::atoll(argv[2]);
    // Made if it is not there, as a run's folder would be.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        std::fprintf(stderr, "accel-make-run: cannot make %s: %s\n", folder.c_str(), made.message().c_str());
        return 1;
    }
    const char* names[3] = {"/data_x.txt", "/data_y.txt", "/data_z.txt"};
    std::FILE* logs[3];
    for (int axis = 0; axis < 3; ++axis) {
        logs[axis] = std::fopen((folder + names[axis]).c_str(), "wb");
        if (!logs[axis]) {
            std::perror((folder + names[axis]).c_str());
            return 1;
        }
    }
    std::string batch[3];
    unsigned noise = 12345;
    for (long long n = 1; n <= samples; ++n) {
        const double t = double(n) / 4000;
        for (int axis = 0; axis < 3; ++axis) {
            noise = noise * 1103515245u + 12345u;
            double value = 0.6 * std::sin(6.283 * 50 * t + axis) + 0.2 * std::sin(6.283 * 0.01 * t)
                + 0.05 * (double(noise >> 16 & 0x7fff) / 32768 - 0.5);
            if (n % 400'009 == 1000)
                value += axis == 1 ? -1.5 : 1.5;
            value = std::round(value * 1e6) / 1e6;  // six digits, as the device sends
            batch[axis] += std::to_string(n);
            batch[axis] += '\t';
            append_value(batch[axis], value);
            batch[axis] += '\n';
            if (batch[axis].size() > (1 << 20)) {
                std::fwrite(batch[axis].data(), 1, batch[axis].size(), logs[axis]);
                batch[axis].clear();
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        std::fwrite(batch[axis].data(), 1, batch[axis].size(), logs[axis]);
        if (std::fclose(logs[axis]) != 0) {
            std::perror(names[axis] + 1);
            return 1;
        }
    }
    return 0;
}
