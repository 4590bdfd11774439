#pragma once

// The spectrum of a live run: each axis's density averaged over the
// segments of the last few seconds, and the rate the samples come at,
// measured from their arrival. Segments are kept as power a bin with a
// rate of 1 and scaled by the rate when shown, so a rate still settling
// never leaves old segments on another scale.

#include "analysis/live_grid.h"
#include "analysis/segment_cutter.h"
#include "analysis/vibration_figures.h"
#include "analysis/welch.h"

#include <deque>
#include <vector>

inline constexpr double default_average_s = 10;
inline constexpr double shortest_average_s = 1;
inline constexpr double longest_average_s = 3600;
inline constexpr double rate_over_ms = 10'000;  // the arrivals the rate is measured over

// Segments come about twice a second at 4000 Hz: an hour's average would
// hold thousands. They are summed in a few buckets of a twentieth of the
// average's seconds each, let go a bucket at a time.
inline constexpr int average_buckets = 20;

struct LiveBucket {
    double first_ms = 0, last_ms = 0;  // when its first and last segment ended
    long long count = 0;               // segments summed
    std::vector<double> density[3];    // their sum, at a rate of 1
};

struct LiveSpectrum {
    int segment = default_segment;
    double average_s = default_average_s;
    double given_hz = 0;             // --rate: the device's rate; 0: measured
    WelchSum welch;                  // the window and the FFT, at a rate of 1
    SegmentCutter cutter;            // the newest samples, up to a segment
    std::vector<double> one[3];      // the newest segment's densities, kept for their storage
    std::deque<LiveBucket> buckets;  // the last average_s seconds' segments, oldest first
    long long segments = 0;          // in the buckets
    long long too_large = 0;         // segments left out: values too large to square
    // (when, samples come by then), one about every tenth of a second, over
    // the last rate_over_ms.
    std::deque<std::pair<double, long long>> arrivals;
    long long taken = 0;
    bool changed = false;            // a segment came or went since last shown
    LiveGrid grid;                   // the spectrogram of the last average_s seconds, when shown
    Band band;                       // --band: what the RMS figures are quoted over
    const MachineClass* machine = nullptr;  // --machine: the velocity's zones, if given
};

LiveSpectrum make_live_spectrum(int segment, double average_s, double given_hz);

// A new average (Start): no segment and no sample kept; the rate is measured
// afresh.
void restart_live_spectrum(LiveSpectrum& spectrum);

// The samples to come are not consecutive with those before (the device
// was away): no segment spans them, and the rate is measured afresh.
void break_live_segments(LiveSpectrum& spectrum);

// A sample taken at now_ms.
void add_live_sample(LiveSpectrum& spectrum, const double values[3], double now_ms);

// Buckets older than the average's seconds are let go, also when no sample
// comes (a stopped run keeps its average: called only while measuring).
void age_live_spectrum(LiveSpectrum& spectrum, double now_ms);

// The rate: the one given, or the one measured over the last ten seconds
// (0 until a second has been measured).
double live_rate(const LiveSpectrum& spectrum);

// The mean density of the segments kept, in g²/Hz at the rate; empty if none.
std::vector<double> live_density(const LiveSpectrum& spectrum, int axis);
