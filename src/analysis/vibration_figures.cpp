/*
 * Works out vibration figures by two routes: a density is summed over a band into RMS values, and
 * raw samples are gathered into moments that give peak, crest and kurtosis. Samples wait in a
 * block that is folded into the running moments when full, and reading the figures folds the
 * partial block into a copy. A velocity RMS is then graded against a machine class found by name.
 * No lock is taken, so one set of moments must not be read while another thread adds to it.
 */
#include "analysis/vibration_figures.h"

#include <algorithm>
#include <cmath>

// Each row's boundaries must ascend, since zone_of counts how many the velocity has reached.
const MachineClass machine_classes[machine_class_count] = {
    {"group1-rigid", {2.3, 4.5, 7.1}},
    {"group1-flexible", {3.5, 7.1, 11.0}},
    {"group2-rigid", {1.4, 2.8, 4.5}},
    {"group2-flexible", {2.3, 4.5, 7.1}},
};

Band band_within(const Band& asked, double rate_hz, bool& clipped)
{
    Band band = asked;
    // Tested before the top is lowered: at 1000 Hz a top of 1000 becomes 250 and counts as
    // clipped, while exactly 250 does not. The low edge stays, so a band starting above the
    // quarter matches no bin.
    clipped = band.high_hz > rate_hz / 4;
    band.high_hz = std::min(band.high_hz, rate_hz / 4);
    return band;
}

BandFigures band_figures(const std::vector<double>& density, double bin_hz, const Band& band)
{
    BandFigures figures;
    const double pi = std::acos(-1.0);
    double accel = 0, velocity = 0, displacement = 0;
    for (std::size_t k = 0; k < density.size(); ++k) {
        const double hz = double(k) * bin_hz;
        // Both edges are included. Bin 0 is skipped even when the band starts at 0, as the
        // divisions by w2 below would be by zero.
        if (hz < band.low_hz || hz > band.high_hz || !(hz > 0))
            continue;
        // Integrating once divides the amplitude by 2πf, the power by its square.
        const double w2 = (2 * pi * hz) * (2 * pi * hz);
        const double power = density[k] * bin_hz;
        accel += power;
        velocity += power / w2;
        displacement += power / (w2 * w2);
        ++figures.bins;
    }
    figures.accel_rms_g = std::sqrt(accel);
    // The sums are in g, so gravity brings them to metres and 1e3 to millimetres: 0.01 g at 100 Hz
    // gives about 0.156 mm/s.
    figures.velocity_rms_mm_s = std::sqrt(velocity) * standard_gravity * 1e3;
    figures.displacement_rms_um = std::sqrt(displacement) * standard_gravity * 1e6;
    return figures;
}

namespace {

// The waiting block's moments about its own mean, merged into the whole's
// (Pébay's formulas for two sets' moments).
void merge_waiting(SampleMoments& moments)
{
    const std::vector<double>& values = moments.waiting;
    if (values.empty())
        return;
    const double nb = double(values.size());
    double sum = 0;
    for (double v : values)
        sum += v;
    const double mean_b = sum / nb;
    double m2b = 0, m3b = 0, m4b = 0;
    for (double v : values) {
        const double d = v - mean_b, d2 = d * d;
        m2b += d2;
        m3b += d2 * d;
        m4b += d2 * d2;
    }
    // The old moments are copied because the higher ones need the lower ones from before the
    // merge. Merging {5, 7} into {1, 3}: delta is 4, m2 is 2 + 2 + 16·2·2/4 = 20 and the mean
    // becomes 4. With nothing merged before, the block's own moments result.
    const double na = double(moments.count), n = na + nb;
    const double delta = mean_b - moments.mean, delta2 = delta * delta;
    const double m2a = moments.m2, m3a = moments.m3, m4a = moments.m4;
    moments.m4 = m4a + m4b + delta2 * delta2 * na * nb * (na * na - na * nb + nb * nb) / (n * n * n)
        + 6 * delta2 * (na * na * m2b + nb * nb * m2a) / (n * n) + 4 * delta * (na * m3b - nb * m3a) / n;
    moments.m3 = m3a + m3b + delta2 * delta * na * nb * (na - nb) / (n * n) + 3 * delta * (na * m2b - nb * m2a) / n;
    moments.m2 = m2a + m2b + delta2 * na * nb / n;
    moments.mean += delta * nb / n;
    moments.count += (long long)values.size();
    moments.waiting.clear();
}

}

void add_value(SampleMoments& moments, double value, SampleNumber number)
{
    // Tests taken, not count, which stays 0 until the first block is merged. Strict comparisons
    // keep the earliest of equal extremes.
    if (moments.taken == 0 || value < moments.low) {
        moments.low = value;
        moments.low_at = number;
    }
    if (moments.taken == 0 || value > moments.high) {
        moments.high = value;
        moments.high_at = number;
    }
    ++moments.taken;
    if (moments.waiting.capacity() < moment_block)
        moments.waiting.reserve(moment_block);
    moments.waiting.push_back(value);
    if (moments.waiting.size() == moment_block)
        merge_waiting(moments);
}

SampleFigures sample_figures(const SampleMoments& taken)
{
    SampleFigures figures;
    SampleMoments moments = taken;
    merge_waiting(moments);
    if (moments.count == 0)
        return figures;
    const double up = moments.high - moments.mean, down = moments.mean - moments.low;
    // On a tie the high side wins: 1, 3, 5, 7 gives +3, with crest about 1.34 and kurtosis 1.64.
    figures.peak_g = up >= down ? up : -down;
    figures.peak_at = up >= down ? moments.high_at : moments.low_at;
    const double n = double(moments.count);
    figures.rms_g = std::sqrt(moments.m2 / n);
    if (moments.m2 > 0) {
        figures.crest = std::abs(figures.peak_g) / figures.rms_g;
        figures.kurtosis = n * moments.m4 / (moments.m2 * moments.m2);
    }
    return figures;
}

const MachineClass* machine_class_named(const std::string& name)
{
    for (const MachineClass& machine : machine_classes)
        if (name == machine.name)
            return &machine;
    return nullptr;
}

char zone_of(const MachineClass& machine, double velocity_mm_s)
{
    char zone = 'A';
    // 4.5 mm/s in group1-rigid reaches 2.3 and 4.5, so the zone is 'C'.
    for (double boundary : machine.boundary_mm_s)
        if (velocity_mm_s >= boundary)
            ++zone;
    return zone;
}
