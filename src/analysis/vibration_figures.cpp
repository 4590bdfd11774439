#include "analysis/vibration_figures.h"

#include <algorithm>
#include <cmath>

const MachineClass machine_classes[machine_class_count] = {
    {"group1-rigid", {2.3, 4.5, 7.1}},
    {"group1-flexible", {3.5, 7.1, 11.0}},
    {"group2-rigid", {1.4, 2.8, 4.5}},
    {"group2-flexible", {2.3, 4.5, 7.1}},
};

Band band_within(const Band& asked, double rate_hz, bool& clipped)
{
    Band band = asked;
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
    figures.velocity_rms_mm_s = std::sqrt(velocity) * standard_gravity * 1e3;
    figures.displacement_rms_um = std::sqrt(displacement) * standard_gravity * 1e6;
    return figures;
}

void add_value(SampleMoments& moments, double value, SampleNumber number)
{
    if (moments.count == 0 || value < moments.low) {
        moments.low = value;
        moments.low_at = number;
    }
    if (moments.count == 0 || value > moments.high) {
        moments.high = value;
        moments.high_at = number;
    }
    // The moments about the mean as it grows, one value at a time (Pébay's
    // update): no sum of large powers cancels.
    const double n1 = double(moments.count);
    const double n = n1 + 1;
    const double delta = value - moments.mean;
    const double delta_n = delta / n;
    const double delta_n2 = delta_n * delta_n;
    const double term = delta * delta_n * n1;
    moments.mean += delta_n;
    moments.m4 += term * delta_n2 * (n * n - 3 * n + 3) + 6 * delta_n2 * moments.m2 - 4 * delta_n * moments.m3;
    moments.m3 += term * delta_n * (n - 2) - 3 * delta_n * moments.m2;
    moments.m2 += term;
    moments.count += 1;
}

SampleFigures sample_figures(const SampleMoments& moments)
{
    SampleFigures figures;
    if (moments.count == 0)
        return figures;
    const double up = moments.high - moments.mean, down = moments.mean - moments.low;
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
    for (double boundary : machine.boundary_mm_s)
        if (velocity_mm_s >= boundary)
            ++zone;
    return zone;
}
