#pragma once

// Each axis's spectrogram over a stretch of a recorded run: every
// segment's own density (Welch's segments, not averaged), as a grid of
// pixels, each the largest density of the segments and bins that fall in
// it (not a sample of them, not their mean), so a burst of a tenth of a
// second shows at any zoom; zoomed in until a segment is wider than a
// column, its columns show it. And the cells as text, for other tools.

#include "review/stretch_segments.h"

#include <cstdio>
#include <string>
#include <vector>

struct SpectrogramGrid {
    int columns = 0, rows = 0;
    double lower = 0, upper = 0;    // the sample positions across (x = n - 1 for sample n)
    bool log_frequency = false;     // rows from a bin's width up, logarithmically; else from 0
    double rate_hz = 0;
    int segment = 0;
    std::vector<double> cells[3];   // column + row · columns; 0 where no segment falls
    long long segments = 0;
    double largest = 0;             // of every cell, g²/Hz
};

struct StretchSpectrogram {
    SegmentsRead read;
    SpectrogramGrid grid;
};

// The stretch's spectrogram across `columns` from sample position `lower`
// to `upper`, `rows` up from 0 (or a bin's width) to half the rate.
StretchSpectrogram stretch_spectrogram(const SpectrumRequest& request, int columns, int rows, double lower,
                                       double upper, bool log_frequency, std::atomic<long long>* progress = nullptr,
                                       const std::atomic<bool>* stop = nullptr);

// The frequency at the bottom of row r of `rows` (r = rows: the top).
double row_hz(int r, int rows, double rate_hz, int segment, bool log_frequency);

// The most segments --spectrogram-csv writes.
inline constexpr long long most_spectrogram_segments = 10'000;

// The segments a stretch of `samples` consecutive samples holds at most.
long long segments_in(long long samples, int segment);

// Writes "first_sample\taxis\t" and each bin's frequency, then a line a
// segment and axis: its first sample, x, y or z, and its density a bin
// (g²/Hz, the shortest form that reads back exactly). What is wrong is in
// the result's said.
SegmentsRead write_spectrogram_text(const SpectrumRequest& request, std::FILE* out);
