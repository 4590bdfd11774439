#pragma once

// An axis's power spectral density by Welch's method, as engineers' tools
// compute it: segments of a power-of-two length N, half overlapping, each
// segment's mean removed and a periodic Hann window applied, the one-sided
// density in g²/Hz of each averaged over the segments. Bin k is the
// frequency k · rate / N, from 0 to half the rate.

#include <cstddef>
#include <memory>
#include <vector>

inline constexpr int smallest_segment = 256;
inline constexpr int largest_segment = 65536;
inline constexpr int default_segment = 4096;

struct Fft;  // FFTW's plan and buffers for one length

// The segments' densities summed, for their mean: fed a segment at a time
// from any source (a stream's last samples, a stretch of logs).
struct WelchSum {
    int segment = 0;                 // N, samples a segment
    double rate_hz = 0;
    std::vector<double> window;      // Hann, periodic: 0.5 - 0.5 cos(2πn/N)
    double scale = 0;                // 1 / (rate · Σ w²), the density's
    std::vector<double> sum;         // of each bin's one-sided density, N/2 + 1 bins
    long long segments = 0;
    std::vector<double> one;         // a segment's density, kept for its storage
    std::shared_ptr<Fft> fft;
};

// True for a power of two from smallest_segment to largest_segment.
bool good_segment(long long segment);

WelchSum make_welch_sum(int segment, double rate_hz);

// Adds the density of one segment, its N samples at values.
void add_segment(WelchSum& sum, const double* values);

// Adds a segment's density worked out by segment_density.
void add_density(WelchSum& sum, const std::vector<double>& density);

// False where a bin overflowed: values beyond about 1e154 g square past the
// largest double, and such a segment has no density to add.
bool density_in_range(const std::vector<double>& density);

// The density of one segment alone, into density (N/2 + 1 bins).
void segment_density(WelchSum& sum, const double* values, std::vector<double>& density);

// The mean density of the segments added, a value a bin (empty if none).
std::vector<double> mean_density(const WelchSum& sum);

// The frequency of bin k.
inline double bin_hz(const WelchSum& sum, std::size_t k)
{
    return double(k) * sum.rate_hz / sum.segment;
}

