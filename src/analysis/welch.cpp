#include "analysis/welch.h"

#include <fftw3.h>

#include <cmath>
#include <map>
#include <mutex>
#include <numeric>

namespace {

// One plan a length, made once and kept for the program's life: FFTW makes
// its plans one at a time, whatever the threads, while executing a plan on
// arrays of one's own (as aligned as those it was made on) may be done by
// any number of threads at once.
std::mutex planning;

fftw_plan plan_for(int n, double* in, fftw_complex* out)
{
    // Never destroyed: a spectrum still worked out on a thread of its own
    // when the program ends keeps its plan to the last.
    static std::map<int, fftw_plan>& plans = *new std::map<int, fftw_plan>;
    std::lock_guard<std::mutex> held(planning);
    auto [at, made] = plans.try_emplace(n, nullptr);
    if (made)
        at->second = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    return at->second;
}

}

// A sum's own arrays for its length's plan.
struct Fft {
    double* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;
    explicit Fft(int n)
        : in(fftw_alloc_real(std::size_t(n))), out(fftw_alloc_complex(std::size_t(n / 2 + 1))),
          plan(plan_for(n, in, out))
    {
    }
    ~Fft()
    {
        fftw_free(in);
        fftw_free(out);
    }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;
};

bool good_segment(long long segment)
{
    return segment >= smallest_segment && segment <= largest_segment && (segment & (segment - 1)) == 0;
}

WelchSum make_welch_sum(int segment, double rate_hz)
{
    WelchSum sum;
    sum.segment = segment;
    sum.rate_hz = rate_hz;
    sum.window.resize(std::size_t(segment));
    const double pi = std::acos(-1.0);
    double squares = 0;
    for (int n = 0; n < segment; ++n) {
        sum.window[std::size_t(n)] = 0.5 - 0.5 * std::cos(2 * pi * n / segment);
        squares += sum.window[std::size_t(n)] * sum.window[std::size_t(n)];
    }
    sum.scale = 1.0 / (rate_hz * squares);
    sum.sum.assign(std::size_t(segment / 2 + 1), 0.0);
    sum.fft = std::make_shared<Fft>(segment);
    return sum;
}

void segment_density(WelchSum& sum, const double* values, std::vector<double>& density)
{
    const std::size_t n = std::size_t(sum.segment);
    // Four sums side by side: one chain of additions would wait on each.
    double part[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < n; i += 4)
        for (std::size_t j = 0; j < 4; ++j)
            part[j] += values[i + j];
    const double mean = (part[0] + part[1] + part[2] + part[3]) / double(n);
    Fft& fft = *sum.fft;
    for (std::size_t i = 0; i < n; ++i)
        fft.in[i] = (values[i] - mean) * sum.window[i];
    fftw_execute_dft_r2c(fft.plan, fft.in, fft.out);
    // One-sided: each bin but 0 and N/2 holds its negative frequency too.
    const double twice = 2 * sum.scale;
    for (std::size_t k = 0; k <= n / 2; ++k)
        density[k] = (fft.out[k][0] * fft.out[k][0] + fft.out[k][1] * fft.out[k][1]) * twice;
    density[0] /= 2;
    density[n / 2] /= 2;
}

void add_segment(WelchSum& sum, const double* values)
{
    std::vector<double>& density = sum.one;
    density.resize(sum.sum.size());
    segment_density(sum, values, density);
    add_density(sum, density);
}

void add_density(WelchSum& sum, const std::vector<double>& density)
{
    for (std::size_t k = 0; k < density.size(); ++k)
        sum.sum[k] += density[k];
    ++sum.segments;
}

bool density_in_range(const std::vector<double>& density)
{
    for (double d : density)
        if (!std::isfinite(d))
            return false;
    return true;
}

std::vector<double> mean_density(const WelchSum& sum)
{
    std::vector<double> density;
    if (sum.segments == 0)
        return density;
    density.reserve(sum.sum.size());
    for (double total : sum.sum)
        density.push_back(total / double(sum.segments));
    return density;
}
