/*
 * Finds places in a run already read, using its stretches, smallest blocks and their log offsets.
 * The three lookups begin with the same binary search for a stretch, and work on the published
 * part of the run given by shown.
 */
#include "review/run_places.h"

#include <algorithm>

namespace {

// The stretch holding `from`, else the first after it; shown.stretches if
// none is.
std::size_t stretch_at(const RecordedRun& run, const RunShown& shown, SampleNumber from)
{
    std::size_t low = 0, high = shown.stretches;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const Stretch& stretch = at(run.stretches, middle);
        // Stretches lie in ascending order, so one that ends at or before `from` rules out those
        // before it too.
        if (stretch.first + stretch_count(run, shown, middle) <= from)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

}

LogPlace place_of(const RecordedRun& run, const RunShown& shown, SampleNumber from)
{
    LogPlace place;
    place.identified = run.identified;
    std::copy(std::begin(run.identity), std::end(run.identity), place.identity);
    std::copy(std::begin(run.head_hash), std::end(run.head_hash), place.head_hash);
    const std::size_t i = stretch_at(run, shown, from);
    if (i == shown.stretches)
        return place;
    const Stretch& stretch = at(run.stretches, i);
    // Whole smallest blocks into the stretch; a `from` in the gap before it counts as 0. With
    // blocks of 16, a stretch from 100 and `from` at 150, this is 50 / 16 = 3, and the place is
    // that of sample 148.
    const SampleNumber into = std::max<SampleNumber>(0, from - stretch.first) / run.block_size[0];
    const std::size_t block = stretch.block[0] + std::size_t(into);
    if (block >= run.places.size)
        return place;
    place.number = stretch.first + into * run.block_size[0];
    const BlockPlace& found = at(run.places, block);
    std::copy(found.offset, found.offset + 3, place.offset);
    return place;
}

std::vector<SampleNumber> pieces_within(const RecordedRun& run, const RunShown& shown, SampleNumber from,
                                        SampleNumber to)
{
    std::vector<SampleNumber> pieces;
    for (std::size_t i = stretch_at(run, shown, from); i < shown.stretches; ++i) {
        const Stretch& stretch = at(run.stretches, i);
        if (stretch.first > to)
            break;
        const SampleNumber last = stretch.first + stretch_count(run, shown, i) - 1;
        pieces.push_back(std::min(last, to) - std::max(stretch.first, from) + 1);
    }
    return pieces;
}

SampleNumber segment_start(const RecordedRun& run, const RunShown& shown, const std::vector<SampleNumber>& breaks,
                           SampleNumber from, int segment)
{
    const std::size_t i = stretch_at(run, shown, from);
    if (i == shown.stretches || at(run.stretches, i).first >= from)
        return from;
    SampleNumber begun = at(run.stretches, i).first;
    // The breaks need no order: the latest one inside the stretch and not past `from` wins.
    for (SampleNumber b : breaks)
        if (b > begun && b <= from)
            begun = std::max(begun, b);
    // Segments start half a segment apart. With 4096 samples, begun at 0 and `from` at 5000, 5000
    // / 2048 = 2 steps give sample 4096.
    const SampleNumber half = segment / 2;
    return begun + (from - begun) / half * half;
}
