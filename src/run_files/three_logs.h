#pragma once

// The three logs' records matched by their numbers: a sample is shown only
// where all three logs hold its number, in order. Every reader of a run's
// logs matches them here: the first read, and the stretch readers behind
// --csv and the spectra.

#include "sample.h"

#include <algorithm>

// `same(n)` for each number n that all three logs hold, in order, up to `to`
// (-1: to their end); `passed(axis, number)` for each record that the others
// lack, as it is passed over. `at(axis, number)` gives the number of the
// record a log is at, false at its end; `step(axis)` moves it on. Ends at the
// first log's end (what the others hold past it is left where it is), or
// when `same` returns false.
template <typename At, typename Step, typename Passed, typename Same>
void match_records(SampleNumber to, At at, Step step, Passed passed, Same same)
{
    SampleNumber number[3] = {0, 0, 0};
    for (;;) {
        for (int axis = 0; axis < 3; ++axis)
            if (!at(axis, number[axis]))
                return;
        const SampleNumber n = std::max({number[0], number[1], number[2]});
        // A log's numbers only grow: none after this can be below `to` again.
        if (to >= 0 && n > to)
            return;
        bool all = true;
        for (int axis = 0; axis < 3; ++axis) {
            if (number[axis] < n) {
                all = false;
                passed(axis, number[axis]);
                step(axis);
            }
        }
        if (!all)
            continue;
        if (!same(n))
            return;
        for (int axis = 0; axis < 3; ++axis)
            step(axis);
    }
}
