#pragma once

// How strong a vibration is, in the figures a report quotes: from the
// density, the acceleration's, velocity's and displacement's RMS over a
// band; from the samples themselves, the peak, RMS, crest factor and
// kurtosis; and the velocity's zone by the machine's class.

#include "sample.h"

#include <cstddef>
#include <string>
#include <vector>

// Standard gravity, m/s² in a g.
inline constexpr double standard_gravity = 9.80665;

// A band of frequencies, Hz.
struct Band {
    double low_hz = 10;
    double high_hz = 1000;
};

// The band as it can be measured at rate_hz: its top held to a quarter of
// the rate, the sensor's low-pass corner (clipped then says so).
Band band_within(const Band& asked, double rate_hz, bool& clipped);

struct BandFigures {
    double accel_rms_g = 0;          // sqrt(sum of G(f) Δf)
    double velocity_rms_mm_s = 0;    // sqrt(sum of G(f) g0² / (2πf)² Δf) × 1000
    double displacement_rms_um = 0;  // sqrt(sum of G(f) g0² / (2πf)⁴ Δf) × 1e6
    std::size_t bins = 0;            // the bins summed: those whose frequency lies in the band
};

// The figures of a density in g²/Hz (bin k at k × bin_hz) over a band.
BandFigures band_figures(const std::vector<double>& density, double bin_hz, const Band& band);

// The samples' moments about their mean, taken one at a time, and their
// extremes. Values wait in a block of moment_block, whose moments are
// worked out about its own mean and merged into the whole's: as exact as
// taking them one at a time, at a fraction of the cost.
inline constexpr std::size_t moment_block = 1024;
struct SampleMoments {
    long long count = 0;            // merged into the figures below
    double mean = 0;
    double m2 = 0, m3 = 0, m4 = 0;  // sums of the powers of the deviations
    std::vector<double> waiting;    // taken, not yet merged
    long long taken = 0;            // all taken
    double low = 0, high = 0;       // the smallest and largest value
    SampleNumber low_at = 0, high_at = 0;  // and their samples
};

void add_value(SampleMoments& moments, double value, SampleNumber number);

struct SampleFigures {
    double peak_g = 0;          // the largest deviation from the mean, with its sign
    SampleNumber peak_at = 0;   // its sample
    double rms_g = 0;           // about the mean
    double crest = 0;           // |peak| / RMS
    double kurtosis = 0;        // fourth central moment / variance², 3 for Gaussian noise
};

// The figures of the samples taken; zero where there are none (and crest
// and kurtosis where they do not vary).
SampleFigures sample_figures(const SampleMoments& moments);

// A machine's class of ISO 10816-3 / 20816-3: its zones' boundaries A/B,
// B/C, C/D in mm/s RMS.
struct MachineClass {
    const char* name;
    double boundary_mm_s[3];
};
inline constexpr int machine_class_count = 4;
extern const MachineClass machine_classes[machine_class_count];

// The class of that name, or none.
const MachineClass* machine_class_named(const std::string& name);

// 'A' (new machine), 'B' (unrestricted), 'C' (restricted) or 'D' (damage):
// a value on a boundary lies in the higher zone.
char zone_of(const MachineClass& machine, double velocity_mm_s);
