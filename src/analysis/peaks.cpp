#include "analysis/peaks.h"

#include <algorithm>
#include <cmath>

namespace {

// Bins either side of a peak's highest that hold its main lobe.
constexpr std::size_t lobe = 2;

}

std::vector<Peak> largest_peaks(const std::vector<double>& density, double bin_hz, int count, std::size_t first,
                                std::size_t last)
{
    std::vector<Peak> peaks;
    if (density.size() < 3 || first > last)
        return peaks;
    last = std::min(last, density.size() - 1);
    // Local maxima, highest first.
    std::vector<std::size_t> tops;
    for (std::size_t k = std::max<std::size_t>(first, 1); k + 1 <= last && k + 1 < density.size(); ++k)
        if (density[k] > density[k - 1] && density[k] >= density[k + 1] && density[k] > 0)
            tops.push_back(k);
    std::sort(tops.begin(), tops.end(), [&](std::size_t a, std::size_t b) { return density[a] > density[b]; });
    std::vector<std::size_t> taken;
    for (std::size_t k : tops) {
        if (int(peaks.size()) == count)
            break;
        const bool near = std::any_of(taken.begin(), taken.end(), [&](std::size_t t) {
            return (k > t ? k - t : t - k) <= 2 * lobe;
        });
        if (near)
            continue;
        taken.push_back(k);
        // A Gaussian through the three bins about the top: Hann's lobe is
        // near one, so its top falls within a small part of a bin.
        const double a = std::log(density[k - 1]), b = std::log(density[k]), c = std::log(density[k + 1]);
        const double bend = a - 2 * b + c;
        const double offset = std::isfinite(bend) && bend < 0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0;
        const std::size_t from = k >= lobe ? k - lobe : 0, to = std::min(k + lobe, density.size() - 1);
        peaks.push_back({(double(k) + offset) * bin_hz, band_rms(density, bin_hz, from, to), density[k]});
    }
    return peaks;
}

double band_rms(const std::vector<double>& density, double bin_hz, std::size_t first, std::size_t last)
{
    double power = 0;
    for (std::size_t k = first; k <= last && k < density.size(); ++k)
        power += density[k] * bin_hz;
    return std::sqrt(power);
}
