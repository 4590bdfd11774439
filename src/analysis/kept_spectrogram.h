#pragma once

// A whole run's spectrogram kept in memory at a bounded resolution: the
// sample positions in groups of a power of two, each group holding, for
// every bin, the largest density of the segments that stand for positions
// in it; so a picture of the run at a zoom coarser than the groups is drawn
// from it at once, every burst in it. Two groups become one, wider, as more
// are needed than are kept: a run of any length fits.

#include "analysis/spectrogram_grid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What every axis's groups hold at most, in bins: about 25 MB.
inline constexpr std::size_t most_kept_cells = std::size_t(1) << 22;

struct KeptSpectrogram {
    int segment = 0;                  // samples a segment
    int bins = 0;                     // segment / 2 + 1
    long long width = 0;              // sample positions a group, a power of two
    std::size_t most_groups = 0;
    std::vector<long long> group;     // each group's index, ascending: positions from index · width
    std::vector<double> from, to;     // the positions its segments stand for, within it
    std::vector<long long> count;     // the segments it holds
    std::vector<std::uint16_t> code[3];  // group · bins: the largest density a bin, as kept_code codes it
    long long segments = 0;
    double largest = 0;               // of every density kept, at a rate of 1 Hz
};

// Densities are kept as computed at a rate of 1 Hz (a rate's density is
// that over the rate), each in 16 bits: a float's top half, within 0.4 %
// (0.02 dB), larger codes for larger densities; 0: none, or zero. A
// density is never below zero.
std::uint16_t kept_code(double density);
double kept_density(std::uint16_t code);

// Groups of at least `width` positions (a power of two), at most
// most_groups (0: as many as most_kept_cells holds, from 64 to 8192).
KeptSpectrogram make_kept_spectrogram(int segment, long long width, std::size_t most_groups = 0);

// A segment's density of each axis (at 1 Hz), standing for positions x0 to
// x1; segments come in order of their positions.
void keep_segment(KeptSpectrogram& kept, double x0, double x1, const std::vector<double> density[3]);

// The kept groups that fall in the grid drawn into it, at the grid's rate;
// its segments are counted as those the groups hold.
void draw_kept(const KeptSpectrogram& kept, SpectrogramGrid& grid);

// About the width the groups come to, kept for a run over `positions`
// sample positions.
long long kept_width_for(int segment, double positions);

// Whether pixel columns of per_column sample positions are wide enough for
// groups of `width` to draw them (two groups or more a column); else the
// samples must be read.
bool kept_draws(long long width, double per_column);
