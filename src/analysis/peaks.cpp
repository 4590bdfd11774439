#include "analysis/peaks.h"

#include <algorithm>
#include <cmath>

namespace {

// Bins either side of a peak's top that hold its main lobe.
constexpr int lobe = 2;
// Bins either side of a peak whose median is its local floor, and those
// about it left out of that median (its own lobe and first sidelobe).
constexpr int floor_reach = 32;
constexpr int floor_gap = 3;
// Hann's sidelobes fall as the cube of the distance in amplitude: a
// smaller top under a larger one's sidelobes (with room for the noise and
// a tone between bins) is one of them.
constexpr double sidelobe_room = 4;

// The most of a tone's power (as a share of its top's) that a bin `offset`
// bins from it holds past its main lobe: the first sidelobe's level (31.5
// dB down) near it, then the sidelobes' envelope half a bin nearer.
double sidelobe_envelope(double offset)
{
    const double d = std::abs(offset);
    if (d <= 3.5)
        return 7.1e-4;
    const double pi = std::acos(-1.0);
    const double amplitude = 1 / (pi * (d - 0.5) * ((d - 0.5) * (d - 0.5) - 1));
    return amplitude * amplitude;
}

double hann_power(double offset)
{
    const double d = std::abs(offset);
    if (d < 1e-9)
        return 1;
    if (std::abs(d - 1) < 1e-9)
        return 0.25;
    const double pi = std::acos(-1.0);
    const double response = std::sin(pi * d) / (pi * d) / (1 - d * d);
    return response * response;
}

struct Top {
    std::size_t bin = 0;
    double hz_bins = 0;  // its frequency in bins, between them
    double height = 0;   // the tone's density had it fallen on a bin
};

// What the lobes of `tops` put into bin j, but the lobe of the one at bin
// `skip` (none where skip matches no top).
double lobes_at(const std::vector<Top>& tops, long long j, std::size_t skip)
{
    double sum = 0;
    for (const Top& top : tops)
        if (top.bin != skip && std::abs(j - (long long)top.bin) <= lobe)
            sum += top.height * hann_power(double(j) - top.hz_bins);
    return sum;
}

double local_floor(const std::vector<double>& density, std::size_t k)
{
    std::vector<double> around;
    const long long from = std::max<long long>(0, (long long)k - floor_reach);
    const long long to = std::min<long long>((long long)density.size() - 1, (long long)k + floor_reach);
    for (long long j = from; j <= to; ++j)
        if (std::abs(j - (long long)k) > floor_gap)
            around.push_back(density[std::size_t(j)]);
    if (around.empty())
        return 0;
    const auto middle = around.begin() + std::ptrdiff_t(around.size() / 2);
    std::nth_element(around.begin(), middle, around.end());
    return *middle;
}

}

std::vector<Peak> largest_peaks(const std::vector<double>& density, double bin_hz, int count, std::size_t first,
                                std::size_t last, long long segments)
{
    std::vector<Peak> peaks;
    if (density.size() < 3 || first > last || count <= 0)
        return peaks;
    last = std::min(last, density.size() - 1);
    // Local maxima, the top bin among them, that stand clear of their
    // floor: far enough that the averaged noise of `segments` segments
    // does not reach it (its spread falls as their root).
    const double clear = 1 + 12 / std::sqrt(double(std::max<long long>(segments, 1)));
    std::vector<Top> tops;
    // Bin 0 is each segment's mean, taken away: no tone's place.
    for (std::size_t k = std::max<std::size_t>(first, 1); k <= last; ++k) {
        const double d = density[k];
        if (!(d > 0) || (k > 0 && !(d > density[k - 1])) || (k + 1 < density.size() && d < density[k + 1]))
            continue;
        if (d <= clear * local_floor(density, k))
            continue;
        // A Gaussian through the three bins about the top: Hann's lobe is
        // near one, so its top falls within a small part of a bin.
        double offset = 0;
        if (k > 0 && k + 1 < density.size()) {
            const double a = std::log(density[k - 1]), b = std::log(d), c = std::log(density[k + 1]);
            const double bend = a - 2 * b + c;
            offset = std::isfinite(bend) && bend < 0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0;
        }
        tops.push_back({k, double(k) + offset, d / hann_power(offset)});
    }
    std::sort(tops.begin(), tops.end(), [&](const Top& a, const Top& b) { return density[a.bin] > density[b.bin]; });
    std::vector<Top> kept;
    for (const Top& top : tops) {
        const bool sidelobe = std::any_of(kept.begin(), kept.end(), [&](const Top& larger) {
            const double apart = std::abs(top.hz_bins - larger.hz_bins);
            return apart > lobe && density[top.bin] <= sidelobe_room * larger.height * sidelobe_envelope(apart);
        });
        if (!sidelobe)
            kept.push_back(top);
    }
    // A tone two bins from a larger one tops no bin of the density: found
    // where what the larger one's lobe leaves of a bin is most of it, a top
    // of what is left, and clear of the floor.
    const std::vector<Top> larger = kept;
    auto left_of = [&](long long j) {
        if (j < 0 || j >= (long long)density.size())
            return 0.0;
        return std::max(density[std::size_t(j)] - lobes_at(larger, j, density.size()), 0.0);
    };
    for (const Top& top : larger) {
        for (const long long j : {(long long)top.bin - lobe, (long long)top.bin + lobe}) {
            if (j < (long long)std::max<std::size_t>(first, 1) || j > (long long)last)
                continue;
            const double d = density[std::size_t(j)], left = left_of(j);
            const bool taken = std::any_of(kept.begin(), kept.end(), [&](const Top& t) { return (long long)t.bin == j; });
            if (taken || !(left > 0.5 * d) || !(left > left_of(j - 1)) || !(left >= left_of(j + 1))
                || d <= clear * local_floor(density, std::size_t(j)))
                continue;
            kept.push_back({std::size_t(j), double(j), left});
        }
    }
    // A peak's three bins hold some of a near one's lobe, which pulls its
    // frequency towards it: placed again from its bins less the others'
    // shares, twice.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Top> placed = kept;
        for (Top& top : placed) {
            if (top.bin == 0 || top.bin + 1 >= density.size())
                continue;
            double own[3];
            for (int i = 0; i < 3; ++i) {
                const std::size_t j = top.bin - 1 + std::size_t(i);
                own[i] = std::max(density[j] - lobes_at(kept, (long long)j, top.bin), density[j] * 1e-3);
            }
            const double a = std::log(own[0]), b = std::log(own[1]), c = std::log(own[2]);
            const double bend = a - 2 * b + c;
            const double offset = std::isfinite(bend) && bend < 0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0;
            top.hz_bins = double(top.bin) + offset;
            top.height = own[1] / hann_power(offset);
        }
        kept = placed;
    }
    // A bin two peaks' lobes share is shared as each tone's response puts
    // power there: two tones two or three bins apart are each measured
    // alone.
    for (const Top& top : kept) {
        if (int(peaks.size()) == count)
            break;
        double power = 0;
        const long long from = std::max<long long>(0, (long long)top.bin - lobe);
        const long long to = std::min<long long>((long long)density.size() - 1, (long long)top.bin + lobe);
        for (long long j = from; j <= to; ++j) {
            double mine = 0, all = 0;
            int sharing = 0;
            for (const Top& other : kept) {
                if (std::abs(j - (long long)other.bin) > lobe)
                    continue;
                const double part = other.height * hann_power(double(j) - other.hz_bins);
                all += part;
                ++sharing;
                if (&other == &top)
                    mine = part;
            }
            const double share = all > 0 ? mine / all : 1.0 / std::max(sharing, 1);
            power += density[std::size_t(j)] * share * bin_hz;
        }
        // Within two bins of either end, a tone's image beyond it shares
        // its bins; within two bins of another peak, so does that tone,
        // whose power in a shared bin adds to its own as their phases have
        // it: its figures are near, not exact.
        const bool near_another = std::any_of(kept.begin(), kept.end(), [&](const Top& other) {
            return &other != &top && std::abs(other.hz_bins - top.hz_bins) < lobe + 0.5;
        });
        const bool approximate = top.bin <= std::size_t(lobe) || top.bin + lobe >= density.size() - 1 || near_another;
        peaks.push_back({top.hz_bins * bin_hz, std::sqrt(power), density[top.bin], approximate});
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
