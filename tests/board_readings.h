#pragma once

// What accel-board --readings writes, one reading a line ("number cycle X Y Z"
// in counts), and the line the firmware must send for each.

#include "exact_g.h"

#include <QFile>
#include <QString>

#include <vector>

struct Reading {
    long long number = 0;
    long long cycle = 0;  // the board's clock cycle it was made at
    double seconds = 0;   // the same in simulated seconds
    long long counts[3] = {0, 0, 0};
};

inline constexpr double board_hz = 16000000;

inline std::vector<Reading> read_readings(const QString& path)
{
    std::vector<Reading> readings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readings;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 5)
            continue;
        Reading reading;
        reading.number = fields[0].toLongLong();
        reading.cycle = fields[1].toLongLong();
        reading.seconds = double(reading.cycle) / board_hz;
        for (int axis = 0; axis < 3; ++axis)
            reading.counts[axis] = fields[2 + axis].toLongLong();
        readings.push_back(reading);
    }
    return readings;
}

// The line the firmware must send for a reading at +-10 g.
inline QString expected_line(const Reading& reading)
{
    return QString::fromStdString(exact_g(reading.counts[0], 51200) + " " + exact_g(reading.counts[1], 51200) + " "
                                  + exact_g(reading.counts[2], 51200));
}
