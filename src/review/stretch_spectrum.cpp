/*
 * Averages the densities of a stretch's overlapping segments into one spectrum an axis, and words
 * the result as a table or as the reason there is none. stretch_spectrum gathers samples in a
 * buffer an axis, adds each full buffer to that axis's WelchSum and keeps the newer half for the
 * next segment; the means are taken once the reading has ended. The two text functions need the
 * segment size that the spectrum was made with.
 */
#include "review/stretch_spectrum.h"

#include "analysis/welch.h"
#include "display/axis_ticks.h"
#include "review/stretch_reading.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

void append_exact(std::string& out, double value)
{
    // The shortest form of a double takes at most 24 characters, so 32 are enough.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, error == std::errc() ? end : text);
}

}

std::vector<SampleNumber> pause_breaks(const SampleTimes& times)
{
    std::vector<SampleNumber> breaks;
    for (std::size_t i = 1; i < times.stretches.size(); ++i)
        breaks.push_back(times.stretches[i].first);
    return breaks;
}

StretchSpectrum stretch_spectrum(const SpectrumRequest& request, std::atomic<long long>* progress,
                                 const std::atomic<bool>* stop)
{
    StretchSpectrum spectrum;
    const std::size_t n = std::size_t(request.segment), half = n / 2;
    WelchSum sums[3];
    for (WelchSum& sum : sums)
        sum = make_welch_sum(request.segment, request.rate_hz);
    // Each axis's samples since the last break, the newest n at most; a
    // segment is taken whenever half a segment more has come.
    std::vector<double> held[3];
    for (std::vector<double>& values : held)
        values.resize(n);
    std::size_t filled = 0;
    std::vector<SampleNumber> breaks = request.breaks;
    std::sort(breaks.begin(), breaks.end());
    auto next_break = breaks.begin();
    bool stopped = false;
    const StretchRead read = read_stretch_values(request.folder, request.from, request.to, [&](const StretchSample& sample) {
        // Looked at before the first sample and then once in 65,536, which spares an atomic read
        // for each sample.
        if ((spectrum.samples & 0xffff) == 0 && stop && stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        bool broken = spectrum.samples > 0 && sample.number != spectrum.last + 1;
        while (next_break != breaks.end() && *next_break <= sample.number) {
            broken = broken || (*next_break > spectrum.last && spectrum.samples > 0);
            ++next_break;
        }
        // Dropping what is held keeps a segment from spanning the break; segments already added
        // stay in the mean.
        if (broken)
            filled = 0;
        if (spectrum.first < 0)
            spectrum.first = sample.number;
        spectrum.last = sample.number;
        for (int axis = 0; axis < 3; ++axis)
            held[axis][filled] = sample.values[axis];
        if (++filled == n) {
            for (int axis = 0; axis < 3; ++axis) {
                add_segment(sums[axis], held[axis].data());
                std::memmove(held[axis].data(), held[axis].data() + half, half * sizeof(double));
            }
            // The half kept opens the next segment, so 8192 unbroken samples give 3 segments of
            // 4096, not 2.
            filled = half;
        }
        if ((++spectrum.samples & 0xfff) == 0 && progress)
            progress->store(spectrum.samples, std::memory_order_relaxed);
        return true;
    });
    if (progress)
        progress->store(spectrum.samples, std::memory_order_relaxed);
    spectrum.said = read.said;
    spectrum.segments = sums[0].segments;
    for (int axis = 0; axis < 3; ++axis)
        spectrum.density[axis] = mean_density(sums[axis]);
    // A stop ends the reading without a failure, so read.ok alone would pass off a part of the
    // stretch as the whole.
    spectrum.ok = read.ok && !stopped;
    return spectrum;
}

std::string spectrum_too_short_text(const StretchSpectrum& spectrum, int segment)
{
    const std::string needed = "a segment of " + grouped_digits(segment)
        + " consecutive samples (give a longer stretch or a smaller --segment)";
    // Tested first, since first and last are still -1 here and name no sample.
    if (spectrum.samples == 0)
        return "no sample is in the stretch asked for: a spectrum needs " + needed;
    const std::string stretch = "samples " + grouped_digits(spectrum.first) + " to " + grouped_digits(spectrum.last);
    if (spectrum.samples < segment)
        return stretch + " are " + grouped_digits(spectrum.samples) + " samples: a spectrum needs " + needed;
    // Reached on the count alone, so it holds only for a spectrum with no segment: 5000 samples
    // split into 2500 and 2500, say, with a segment of 4096.
    return stretch + " are broken by gaps or pauses into pieces shorter than " + needed;
}

std::string spectrum_text(const StretchSpectrum& spectrum, int segment, double rate_hz)
{
    std::string text = "frequency_hz\tx\ty\tz\n";
    // The bins of x are counted for all three axes, whose densities must be as long; with no bins
    // the header stands alone.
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
