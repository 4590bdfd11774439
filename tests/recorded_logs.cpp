/*
 * Computes a repeatable vibration from sample number and axis alone, and writes it as three
 * tab-separated logs.
 */
#include "recorded_logs.h"

#include "run_files/format_value.h"

#include <QDir>

#include <cmath>
#include <fstream>

double recorded_value(SampleNumber n, int axis)
{
    const double wave = 0.7 * std::sin(double(n) * 0.013 + axis) + 0.1 * std::sin(double(n) * 1.9 + axis);
    double spike = 0;
    // Sample 500 is in block 0, even, and gets 1.2; sample 1497 is in block 1, odd, and gets 2.6.
    if (n % 997 == 500)
        spike = (n / 997) % 2 ? 2.6 : 1.2;
    return wave + (axis == 1 ? -spike : spike);
}

void write_logs(const QString& folder, SampleNumber n, const LogLine& line)
{
    const char* const names[3] = {"data_x.txt", "data_y.txt", "data_z.txt"};
    for (int axis = 0; axis < 3; ++axis) {
        std::ofstream log(QDir(folder).filePath(names[axis]).toStdString(), std::ios::binary);
        std::string record;
        for (SampleNumber k = 1; k <= n; ++k) {
            record = std::to_string(k) + "\t" + format_value(recorded_value(k, axis)) + "\n";
            // Without a line function the record goes in unchanged; a given one must supply its
            // own newline.
            log << (line ? line(axis, k, record) : record);
        }
    }
}
