#include "analysis/live_spectrum.h"

LiveSpectrum make_live_spectrum(int segment, double average_s, double given_hz)
{
    LiveSpectrum spectrum;
    spectrum.segment = segment;
    spectrum.average_s = average_s;
    spectrum.given_hz = given_hz;
    spectrum.welch = make_welch_sum(segment, 1.0);
    spectrum.cutter = make_segment_cutter(segment, {});
    return spectrum;
}

void restart_live_spectrum(LiveSpectrum& spectrum)
{
    break_segments(spectrum.cutter);
    spectrum.buckets.clear();
    spectrum.segments = 0;
    spectrum.arrivals.clear();
    spectrum.changed = true;
    if (spectrum.grid.columns > 0)
        spectrum.grid = make_live_grid(spectrum.grid.columns, spectrum.grid.rows_of.rows, spectrum.average_s,
                                       spectrum.segment, spectrum.grid.rows_of.log_frequency);
}

void break_live_segments(LiveSpectrum& spectrum)
{
    break_segments(spectrum.cutter);
    spectrum.arrivals.clear();
}

void add_live_sample(LiveSpectrum& spectrum, const double values[3], double now_ms)
{
    ++spectrum.taken;
    // A mark counts the samples come by its time: those that came with it
    // too, none that came later.
    if (!spectrum.arrivals.empty() && now_ms == spectrum.arrivals.back().first)
        spectrum.arrivals.back().second = spectrum.taken;
    else if (spectrum.arrivals.empty() || now_ms - spectrum.arrivals.back().first >= 100)
        spectrum.arrivals.emplace_back(now_ms, spectrum.taken);
    while (spectrum.arrivals.size() > 2 && now_ms - spectrum.arrivals[1].first > rate_over_ms)
        spectrum.arrivals.pop_front();
    // Numbered as they came: consecutive but where the segments are broken.
    if (!cut_sample(spectrum.cutter, spectrum.taken, values))
        return;
    const std::size_t half = std::size_t(spectrum.segment) / 2;
    if (spectrum.buckets.empty()
        || now_ms - spectrum.buckets.back().first_ms >= spectrum.average_s * 1000 / average_buckets) {
        LiveBucket bucket;
        bucket.first_ms = now_ms;
        for (std::vector<double>& density : bucket.density)
            density.assign(half + 1, 0.0);
        spectrum.buckets.push_back(std::move(bucket));
    }
    LiveBucket& bucket = spectrum.buckets.back();
    std::vector<double> (&one)[3] = spectrum.one;
    bool in_range = true;
    for (int axis = 0; axis < 3; ++axis) {
        one[axis].resize(half + 1);
        segment_density(spectrum.welch, spectrum.cutter.held[axis].data(), one[axis]);
        in_range = in_range && density_in_range(one[axis]);
    }
    segment_taken(spectrum.cutter);
    // One infinite bin would make the whole average infinite: such a
    // segment is left out, and counted for the status to say.
    if (!in_range) {
        ++spectrum.too_large;
        return;
    }
    for (int axis = 0; axis < 3; ++axis)
        for (std::size_t k = 0; k <= half; ++k)
            bucket.density[axis][k] += one[axis][k];
    add_to_live_grid(spectrum.grid, one, now_ms);
    bucket.last_ms = now_ms;
    ++bucket.count;
    ++spectrum.segments;
    spectrum.changed = true;
    age_live_spectrum(spectrum, now_ms);
}

void age_live_spectrum(LiveSpectrum& spectrum, double now_ms)
{
    // The newest bucket stays however long ago it came: a slow device's
    // segment may take longer than the average's seconds.
    while (spectrum.buckets.size() > 1 && now_ms - spectrum.buckets.front().last_ms > spectrum.average_s * 1000) {
        spectrum.segments -= spectrum.buckets.front().count;
        spectrum.buckets.pop_front();
        spectrum.changed = true;
    }
}

double live_rate(const LiveSpectrum& spectrum)
{
    if (spectrum.given_hz > 0)
        return spectrum.given_hz;
    if (spectrum.arrivals.size() < 2)
        return 0;
    const auto& [first_ms, first_taken] = spectrum.arrivals.front();
    const auto& [last_ms, last_taken] = spectrum.arrivals.back();
    if (last_ms - first_ms < 1000)
        return 0;
    return double(last_taken - first_taken) * 1000 / (last_ms - first_ms);
}

std::vector<double> live_density(const LiveSpectrum& spectrum, int axis)
{
    std::vector<double> density;
    const double rate = live_rate(spectrum);
    if (spectrum.segments == 0 || rate <= 0)
        return density;
    // Summed when shown, a few times a second, rather than kept as a running
    // total that letting buckets go would leave with rounding's crumbs.
    density.assign(spectrum.buckets.front().density[axis].size(), 0.0);
    for (const LiveBucket& bucket : spectrum.buckets)
        for (std::size_t k = 0; k < density.size(); ++k)
            density[k] += bucket.density[axis][k];
    const double scale = 1.0 / (double(spectrum.segments) * rate);
    for (double& d : density)
        d *= scale;
    return density;
}
