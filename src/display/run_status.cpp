/*
 * Gathers each axis's spread over one-second spans and words it, with the run's state, as a few
 * lines of text. Samples go into status.current; roll_second moves that to status.last once its
 * second is over, and status_text reads only status.last. As status_text never rolls the second
 * itself, roll_second has to be called even when no samples arrive, or old figures stay.
 */
#include "display/run_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double second_ms = 1000;

std::string with_places(double value)
{
    // No "-0.000" for a mean a rounding below zero.
    if (std::fabs(value) < 0.0005)
        value = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}

void note_sample_spread(RunStatus& status, const Sample& sample, double now_ms)
{
    // Rolled first, so a sample that comes after the second's end is counted in the new one.
    roll_second(status, now_ms);
    SecondOfSamples& second = status.current;
    const double values[3] = {sample.x, sample.y, sample.z};
    for (int axis = 0; axis < 3; ++axis) {
        AxisSpread& spread = second.axis[axis];
        spread.smallest = second.count == 0 ? values[axis] : std::min(spread.smallest, values[axis]);
        spread.largest = second.count == 0 ? values[axis] : std::max(spread.largest, values[axis]);
        // The deviation is taken before and after the mean moves. For 1.0 then 1.2, from_mean is
        // 0.2, the mean becomes 1.1 and 0.2 * 0.1 = 0.02 is added, so the RMS is sqrt(0.02 / 2) =
        // 0.1.
        const double from_mean = values[axis] - spread.mean;
        spread.mean += from_mean / double(second.count + 1);
        spread.squared_deviations += from_mean * (values[axis] - spread.mean);
    }
    ++second.count;
}

void roll_second(RunStatus& status, double now_ms)
{
    if (status.current.start_ms < 0) {
        status.current.start_ms = now_ms;
        return;
    }
    if (now_ms - status.current.start_ms < second_ms)
        return;
    // A gap of more than a second leaves an empty one behind it.
    const bool gap = now_ms - status.current.start_ms >= 2 * second_ms;
    // With a start at 0, a call at 1500 keeps the finished second, while one at 2000 or later
    // leaves an empty one.
    status.last = gap ? SecondOfSamples{} : status.current;
    status.current = SecondOfSamples{};
    status.current.start_ms = now_ms;
}

std::string status_text(const RunStatus& status, const RunFacts& facts)
{
    std::string text = facts.measuring ? "measuring"
        : !facts.waiting_for.empty()   ? "waiting for serial port " + facts.waiting_for
                                       : "stopped";
    const SecondOfSamples& last = status.last;
    text += ": " + std::to_string(facts.taken) + " samples taken, " + std::to_string(last.count) + " in the last second\n";
    if (facts.held)
        text += "held: click a panel to follow again;\nthe wheel zooms, dragging moves, the pointer reads\n";
    text += facts.logs_behind ? "the logs are behind: " + std::to_string(facts.logs_waiting) + " samples wait\n"
                              : std::string("the logs are up to date\n");
    if (!facts.view.empty())
        return text + facts.view;
    // Returning here also keeps the RMS below from dividing by a count of zero.
    if (last.count == 0)
        return text + "no samples in the last second";
    for (int axis = 0; axis < 3; ++axis) {
        const AxisSpread& spread = last.axis[axis];
        // The RMS about the mean is the vibration; about zero, Z's would be
        // mostly gravity.
        text += std::string(1, "XYZ"[axis]) + ": " + with_places(spread.smallest) + " to " + with_places(spread.largest)
            + " g, mean " + with_places(spread.mean) + " g, RMS "
            + with_places(std::sqrt(spread.squared_deviations / double(last.count))) + " g";
        if (axis < 2)
            text += '\n';
    }
    return text;
}
