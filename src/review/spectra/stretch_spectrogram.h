#pragma once

// Each axis's spectrogram over a stretch of a recorded run: every
// segment's own density (Welch's segments, not averaged) into a grid of
// pixels; and the segments' densities as text, for other tools.

#include "analysis/spectrogram_grid.h"
#include "review/run_reading.h"
#include "review/spectra/stretch_segments.h"

#include <cstdio>
#include <string>
#include <vector>


struct StretchSpectrogram {
    SegmentsRead read;
    SpectrogramGrid grid;
};

// The stretch's spectrogram across `columns` from sample position `lower`
// to `upper`, `rows` up from 0 (or a bin's width) to half the rate.
StretchSpectrogram stretch_spectrogram(const SpectrumRequest& request, int columns, int rows, double lower,
                                       double upper, bool log_frequency, std::atomic<long long>* progress = nullptr,
                                       const std::atomic<bool>* stop = nullptr);

// The request for the grid of a view from sample position lower to upper
// of a read run: from the first of the run's own segments (as its whole
// read cuts them) that stands for a position in view, to the last, read
// from its place in the logs.
SpectrumRequest view_grid_request(SpectrumRequest request, const RecordedRun& run, const RunShown& shown, double lower,
                                  double upper);

// The most segments --spectrogram-csv writes.
inline constexpr long long most_spectrogram_segments = 10'000;

// The segments a stretch of `samples` consecutive samples holds at most.
long long segments_in(long long samples, int segment);

// Writes "first_sample\taxis\t" and each bin's frequency, then a line a
// segment and axis: its first sample, x, y or z, and its density a bin
// (g²/Hz, the shortest form that reads back exactly). What is wrong is in
// the result's said. `stop` set ends it early (not ok, nothing said).
SegmentsRead write_spectrogram_text(const SpectrumRequest& request, std::FILE* out, const std::atomic<bool>* stop);
