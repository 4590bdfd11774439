/*
 * Averages the densities of a stretch's segments into one spectrum for each axis, and puts the
 * result or the reason for its absence into words. The segments come from stretch_segments one at
 * a time; each is transformed on its own, checked, and only then added to the running sums. The
 * means are taken once the read has ended, also when it ended early, so a caller must look at ok.
 */
#include "review/spectra/stretch_spectrum.h"

#include "analysis/welch.h"
#include "review/exact_number.h"
#include "display/axis_ticks.h"

#include <algorithm>

StretchSpectrum stretch_spectrum(const SpectrumRequest& request, std::atomic<long long>* progress,
                                 const std::atomic<bool>* stop)
{
    StretchSpectrum spectrum;
    WelchSum sums[3];
    for (WelchSum& sum : sums)
        sum = make_welch_sum(request.segment, request.rate_hz);
    std::vector<double> one[3];
    long long too_large = 0;
    const SegmentsRead read = stretch_segments(request, progress, stop, [&](SampleNumber, const double* const values[3]) {
        bool in_range = true;
        for (int axis = 0; axis < 3; ++axis) {
            one[axis].resize(sums[axis].sum.size());
            // The density goes to a buffer of its own first: an infinity once added to a sum could
            // not be taken out again.
            segment_density(sums[axis], values[axis], one[axis]);
            in_range = in_range && density_in_range(one[axis]);
        }
        // Left out of all three, so each axis is the mean of the same segments.
        if (!in_range) {
            ++too_large;
            return;
        }
        for (int axis = 0; axis < 3; ++axis)
            add_density(sums[axis], one[axis]);
    });
    spectrum.said = read.said;
    if (too_large > 0)
        spectrum.said.push_back(grouped_digits(too_large) + " segment" + (too_large == 1 ? "" : "s")
                                + " left out of the spectrum: values too large to square (beyond about 1e154 g)");
    // These and the moments count every sample read, those of left-out segments too.
    spectrum.samples = read.samples;
    spectrum.first = read.first;
    spectrum.last = read.last;
    for (int axis = 0; axis < 3; ++axis)
        spectrum.moments[axis] = read.moments[axis];
    // A segment is added to all three sums or to none, so the first axis's count holds for each.
    spectrum.segments = sums[0].segments;
    for (int axis = 0; axis < 3; ++axis)
        spectrum.density[axis] = mean_density(sums[axis]);
    spectrum.ok = read.ok;
    return spectrum;
}

// Meant for a spectrum without a segment. With a segment of 4,096, 3,000 samples are called too
// few; 5,000 samples are put down to gaps or pauses, as two pieces of 2,500 hold no whole segment.
std::string spectrum_too_short_text(long long samples, SampleNumber first, SampleNumber last, int segment)
{
    const std::string needed = "a segment of " + grouped_digits(segment)
        + " consecutive samples (give a longer stretch or a smaller --segment)";
    if (samples == 0)
        return "no sample is in the stretch asked for: a spectrum needs " + needed;
    const std::string stretch = "samples " + grouped_digits(first) + " to " + grouped_digits(last);
    if (samples < segment)
        return stretch + " are " + grouped_digits(samples) + " samples: a spectrum needs " + needed;
    return stretch + " are broken by gaps or pauses into pieces shorter than " + needed;
}

// Bin k's frequency is k times the rate over the segment, so both must be those the spectrum was
// made with. The three axes have the same number of bins, and a spectrum with no segment gives the
// head line alone.
std::string spectrum_text(const StretchSpectrum& spectrum, int segment, double rate_hz)
{
    std::string text = "frequency_hz\tx\ty\tz\n";
    for (std::size_t k = 0; k < spectrum.density[0].size(); ++k) {
        append_exact(text, double(k) * rate_hz / segment);
        for (const std::vector<double>& density : spectrum.density) {
            text += '\t';
            append_exact(text, density[k]);
        }
        text += '\n';
    }
    return text;
}
