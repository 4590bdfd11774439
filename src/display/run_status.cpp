#include "display/run_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double second_ms = 1000;

std::string with_places(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}

void note_sample_spread(RunStatus& status, const Sample& sample, double now_ms)
{
    roll_second(status, now_ms);
    SecondOfSamples& second = status.current;
    const double values[3] = {sample.x, sample.y, sample.z};
    for (int axis = 0; axis < 3; ++axis) {
        AxisSpread& spread = second.axis[axis];
        spread.smallest = second.count == 0 ? values[axis] : std::min(spread.smallest, values[axis]);
        spread.largest = second.count == 0 ? values[axis] : std::max(spread.largest, values[axis]);
        spread.sum_of_squares += values[axis] * values[axis];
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
    if (last.count == 0)
        return text + "no samples in the last second";
    for (int axis = 0; axis < 3; ++axis) {
        const AxisSpread& spread = last.axis[axis];
        text += std::string(1, "XYZ"[axis]) + ": smallest " + with_places(spread.smallest) + " g, largest "
            + with_places(spread.largest) + " g, RMS " + with_places(std::sqrt(spread.sum_of_squares / last.count))
            + " g";
        if (axis < 2)
            text += '\n';
    }
    return text;
}
