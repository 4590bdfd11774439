/*
 * Turns the segments of a stretch into separate densities, either drawn into a pixel grid or
 * written as tab-separated text. Both ways run inside the callback of stretch_segments, which does
 * the reading and cutting, and both leave out a segment on all three axes if one axis is out of
 * range. For a view of part of a run, view_grid_request first widens the stretch to the segments
 * that reach into it.
 */
#include "review/spectra/stretch_spectrogram.h"

#include "analysis/welch.h"
#include "review/exact_number.h"
#include "review/run_places.h"

#include <algorithm>
#include <cmath>

// Each segment after the first needs half a segment more. 10,000 samples at 4,096 give 5,904 /
// 2,048 = 2, plus 1: three segments, the last ending at sample 8,192.
long long segments_in(long long samples, int segment)
{
    return samples < segment ? 0 : (samples - segment) / (segment / 2) + 1;
}

StretchSpectrogram stretch_spectrogram(const SpectrumRequest& request, int columns, int rows, double lower,
                                       double upper, bool log_frequency, std::atomic<long long>* progress,
                                       const std::atomic<bool>* stop)
{
    StretchSpectrogram result;
    result.grid = make_spectrogram_grid(columns, rows, lower, upper, request.rate_hz, request.segment, log_frequency);
    WelchSum welch = make_welch_sum(request.segment, request.rate_hz);
    std::vector<double> density[3];
    for (std::vector<double>& axis : density)
        axis.resize(std::size_t(request.segment / 2 + 1));
    const double quarter = request.segment / 4.0;
    result.read = stretch_segments(request, progress, stop, [&](SampleNumber first, const double* const values[3]) {
        const double x0 = double(first - 1) + quarter;
        bool in_range = true;
        for (int axis = 0; axis < 3; ++axis) {
            segment_density(welch, values[axis], density[axis]);
            in_range = in_range && density_in_range(density[axis]);
        }
        // Values too large to square leave their segment's place blank.
        if (in_range)
            add_to_grid(result.grid, x0, x0 + 2 * quarter, density);
    });
    return result;
}

// Positions are sample numbers less one. With a segment of 4096 the reach is 3072: a segment begun
// that far before lower still ends its middle half at lower, and one whose middle half begins at
// upper has its last sample 3072 beyond it. A view from 10,000 to 20,000 so asks for samples 6,929
// to 23,073, held to those shown.
SpectrumRequest view_grid_request(SpectrumRequest request, const RecordedRun& run, const RunShown& shown, double lower,
                                  double upper)
{
    // A segment stands for the middle half of its samples.
    const auto reach = SampleNumber(3 * request.segment / 4);
    const auto first = SampleNumber(std::max(lower - double(reach), double(shown.first - 1))) + 1;
    // Moved to a start the whole read would use, so that the view's segments are the same ones and
    // the picture does not shift as the view moves.
    request.from = segment_start(run, shown, request.breaks, first, request.segment);
    request.to = SampleNumber(std::min(upper + double(reach), double(shown.last - 1))) + 1;
    // Depends on the start just settled, so it comes after it.
    request.place = place_of(run, shown, request.from);
    return request;
}

SegmentsRead write_spectrogram_text(const SpectrumRequest& request, std::FILE* out, const std::atomic<bool>* stop)
{
    const int bins = request.segment / 2 + 1;
    std::string text = "first_sample\taxis";
    for (int k = 0; k < bins; ++k) {
        text += '\t';
        // Bin k lies at k times the rate over the segment: at 1000 Hz and a segment of 4, the bins
        // are 0, 250 and 500 Hz.
        append_exact(text, double(k) * request.rate_hz / request.segment);
    }
    text += '\n';
    WelchSum welch = make_welch_sum(request.segment, request.rate_hz);
    std::vector<double> density[3];
    bool wrote = true;
    long long too_large = 0;
    SegmentsRead read = stretch_segments(request, nullptr, stop, [&](SampleNumber first, const double* const values[3]) {
        bool in_range = true;
        for (int axis = 0; axis < 3; ++axis) {
            density[axis].resize(std::size_t(bins));
            segment_density(welch, values[axis], density[axis]);
            in_range = in_range && density_in_range(density[axis]);
        }
        // Checked before any line is added, so a segment has either all three of its lines or
        // none.
        if (!in_range) {
            ++too_large;
            return;
        }
        for (int axis = 0; axis < 3; ++axis) {
            text += std::to_string(first);
            text += axis == 0 ? "\tx" : axis == 1 ? "\ty" : "\tz";
            for (double d : density[axis]) {
                text += '\t';
                append_exact(text, d);
            }
            text += '\n';
        }
        if (text.size() >= (1 << 20) && wrote) {
            wrote = std::fwrite(text.data(), 1, text.size(), out) == text.size();
            text.clear();
        }
    });
    if (wrote)
        std::fwrite(text.data(), 1, text.size(), out);
    // Said without changing ok: the read itself went to its end.
    if (too_large > 0)
        read.said.push_back(std::to_string(too_large) + " segments left out: values too large to square (beyond about 1e154 g)");
    return read;
}
