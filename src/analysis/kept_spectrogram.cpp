/*
 * Folds a run's segments into groups of sample positions whose width doubles whenever room runs
 * out, then draws those groups onto a pixel grid. keep_segment finds the groups a segment covers,
 * calls widen until they fit, and merges the densities as 16-bit codes, compared without being
 * decoded. The arrays group, from, to, count and code run in parallel and must change size
 * together. Segments must come in order of position, because keep_in looks only at the last group
 * and draw_kept searches the groups as an ascending list.
 */
#include "analysis/kept_spectrogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Two neighbouring groups of each pair made one, of twice the width.
void widen(KeptSpectrogram& kept)
{
    const std::size_t bins = std::size_t(kept.bins);
    // Compacts in place: to never passes g, so no group is overwritten before it is read. Indexes
    // 4, 5, 7 become 2 and 3: the first two merge, the last has no partner and just moves down.
    std::size_t to = 0;
    for (std::size_t g = 0; g < kept.group.size(); ++g) {
        const long long index = kept.group[g] / 2;
        if (to > 0 && kept.group[to - 1] == index) {
            kept.to[to - 1] = kept.to[g];
            kept.count[to - 1] += kept.count[g];
            for (std::vector<std::uint16_t>& codes : kept.code) {
                std::uint16_t* into = codes.data() + (to - 1) * bins;
                const std::uint16_t* from = codes.data() + g * bins;
                for (std::size_t k = 0; k < bins; ++k)
                    into[k] = std::max(into[k], from[k]);
            }
            continue;
        }
        kept.group[to] = index;
        kept.from[to] = kept.from[g];
        kept.to[to] = kept.to[g];
        kept.count[to] = kept.count[g];
        if (to != g)
            for (std::vector<std::uint16_t>& codes : kept.code)
                std::copy_n(codes.data() + g * bins, bins, codes.data() + to * bins);
        ++to;
    }
    // Shrinking a vector keeps its capacity, so the storage reserved at the start serves the wider
    // groups too.
    kept.group.resize(to);
    kept.from.resize(to);
    kept.to.resize(to);
    kept.count.resize(to);
    for (std::vector<std::uint16_t>& codes : kept.code)
        codes.resize(to * bins);
    kept.width *= 2;
}

// The group of index for positions x0 .. x1 within it, the last kept or a
// new one; a segment is counted in the first group it falls in.
void keep_in(KeptSpectrogram& kept, long long index, double x0, double x1, const std::vector<double> density[3],
             bool counted)
{
    const std::size_t bins = std::size_t(kept.bins);
    if (kept.group.empty() || kept.group.back() != index) {
        kept.group.push_back(index);
        kept.from.push_back(x0);
        kept.to.push_back(x1);
        kept.count.push_back(0);
        for (std::vector<std::uint16_t>& codes : kept.code)
            codes.resize(codes.size() + bins, 0);
    }
    kept.from.back() = std::min(kept.from.back(), x0);
    kept.to.back() = std::max(kept.to.back(), x1);
    kept.count.back() += counted;
    const std::size_t at = (kept.group.size() - 1) * bins;
    for (int axis = 0; axis < 3; ++axis) {
        std::uint16_t* codes = kept.code[axis].data() + at;
        for (std::size_t k = 0; k < bins; ++k)
            codes[k] = std::max(codes[k], kept_code(density[axis][k]));
    }
}

std::size_t groups_kept(int segment)
{
    // A segment of 1024 has 513 bins, which leaves room for 8176 groups; one of 256 has 129 and is
    // held to 8192.
    return std::clamp<std::size_t>(most_kept_cells / std::size_t(segment / 2 + 1), 64, 8192);
}

}

std::uint16_t kept_code(double density)
{
    // A float's top half, rounded to the nearest, even on a tie: positive
    // floats order as their bits do, and 0 stays 0.
    const float narrow = float(density);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &narrow, sizeof bits);
    // Adding 0x7fff plus the lowest kept bit carries on a tie only if that bit is set: 0x3f808000
    // gives 0x3f80, 0x3f818000 gives 0x3f82.
    bits += 0x7fff + ((bits >> 16) & 1);
    return std::uint16_t(bits >> 16);
}

double kept_density(std::uint16_t code)
{
    const std::uint32_t bits = std::uint32_t(code) << 16;
    float density = 0;
    std::memcpy(&density, &bits, sizeof density);
    return density;
}

KeptSpectrogram make_kept_spectrogram(int segment, long long width, std::size_t most_groups)
{
    KeptSpectrogram kept;
    kept.segment = segment;
    kept.bins = segment / 2 + 1;
    kept.width = 1;
    // Rounds up to a power of two, 1000 to 1024, so that halving an index in widen matches
    // doubling the width.
    while (kept.width < width)
        kept.width *= 2;
    kept.most_groups = most_groups ? most_groups : groups_kept(segment);
    // Its whole storage at once, so it is never copied as it grows; what is
    // never used is never touched.
    for (std::vector<std::uint16_t>& codes : kept.code)
        codes.reserve(kept.most_groups * std::size_t(kept.bins));
    return kept;
}

void keep_segment(KeptSpectrogram& kept, double x0, double x1, const std::vector<double> density[3])
{
    ++kept.segments;
    for (int axis = 0; axis < 3; ++axis) {
        // Four apart: one chain of comparisons would wait on each.
        const std::vector<double>& d = density[axis];
        double top[4] = {0, 0, 0, 0};
        std::size_t k = 0;
        for (; k + 4 <= d.size(); k += 4)
            for (std::size_t j = 0; j < 4; ++j)
                top[j] = top[j] < d[k + j] ? d[k + j] : top[j];
        // The bins left over after the fours: with 513 bins, the last one.
        for (; k < d.size(); ++k)
            top[0] = std::max(top[0], d[k]);
        kept.largest = std::max({kept.largest, top[0], top[1], top[2], top[3]});
    }
    for (;;) {
        // x1 is exclusive: at a width of 256, positions 256 to 512 fall in group 1 alone. The max
        // keeps last from falling below first when x0 equals x1 on a group's edge.
        const auto first = (long long)std::floor(x0 / double(kept.width));
        const auto last = std::max(first, (long long)std::ceil(x1 / double(kept.width)) - 1);
        // The last group kept may already be the first one needed, and then takes no new room.
        const std::size_t more = std::size_t(last - first + 1) - (!kept.group.empty() && kept.group.back() == first);
        if (kept.group.size() + more <= kept.most_groups) {
            for (long long index = first; index <= last; ++index) {
                const double begin = double(index) * double(kept.width);
                keep_in(kept, index, std::max(x0, begin), std::min(x1, begin + double(kept.width)), density, index == first);
            }
            return;
        }
        // Widening changes both the indexes and the number of groups, so first, last and more are
        // worked out afresh on the next round.
        widen(kept);
    }
}

long long kept_width_for(int segment, double positions)
{
    const std::size_t most = groups_kept(segment);
    long long width = segment / 2;
    // The 1 allows for a group only partly covered. For a segment of 1024 and 10 million
    // positions, 512 and 1024 need too many groups, and 2048 needs about 4884 of the 8176.
    while (positions / double(width) + 1 > double(most))
        width *= 2;
    return width;
}

bool kept_draws(long long width, double per_column)
{
    return width > 0 && per_column >= 2.0 * double(width);
}

void draw_kept(const KeptSpectrogram& kept, SpectrogramGrid& grid)
{
    const std::size_t bins = std::size_t(kept.bins);
    // With another segment length the grid's first_bin and last_bin would index different bins
    // from those kept.
    if (kept.group.empty() || kept.segment != grid.segment)
        return;
    const double column = per_column(grid);
    // Each cell's largest code, decoded once at the end.
    std::vector<std::uint16_t> cells[3];
    for (std::vector<std::uint16_t>& axis : cells)
        axis.assign(std::size_t(grid.columns) * std::size_t(grid.rows), 0);
    // Finds the first group that ends beyond the grid's lower edge; one that ends exactly on it is
    // left out, as its end is exclusive.
    auto from = std::lower_bound(kept.to.begin(), kept.to.end(), grid.lower,
                                 [](double to, double lower) { return to <= lower; });
    for (std::size_t g = std::size_t(from - kept.to.begin()); g < kept.group.size() && kept.from[g] < grid.upper; ++g) {
        const double c0 = std::floor((kept.from[g] - grid.lower) / column);
        const double c1 = std::ceil((kept.to[g] - grid.lower) / column) - 1;
        // A group may reach past either edge of the grid, so its columns are clamped to those that
        // exist; the inner max gives it at least one column.
        const int first = int(std::clamp(c0, 0.0, double(grid.columns - 1)));
        const int last = int(std::clamp(std::max(c0, c1), 0.0, double(grid.columns - 1)));
        // The whole count is added even when only part of the group lies within the grid.
        grid.segments += kept.count[g];
        for (int axis = 0; axis < 3; ++axis) {
            const std::uint16_t* codes = kept.code[axis].data() + g * bins;
            for (int r = 0; r < grid.rows; ++r) {
                const std::uint16_t* a = codes + grid.first_bin[std::size_t(r)];
                // Larger codes mean larger densities, so the maximum can be taken on codes;
                // last_bin is inclusive, hence the 1.
                const std::uint16_t top = *std::max_element(a, codes + grid.last_bin[std::size_t(r)] + 1);
                std::uint16_t* row = cells[axis].data() + std::size_t(r) * std::size_t(grid.columns);
                for (int c = first; c <= last; ++c)
                    row[c] = std::max(row[c], top);
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis)
        for (std::size_t i = 0; i < cells[axis].size(); ++i) {
            const double density = kept_density(cells[axis][i]) / grid.rate_hz;
            // Merged with what the grid already holds, so anything drawn into it before stays.
            grid.cells[axis][i] = std::max(grid.cells[axis][i], density);
            grid.largest = std::max(grid.largest, density);
        }
}
