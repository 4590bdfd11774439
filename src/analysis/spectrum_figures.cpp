/*
 * Puts spectra and spectrograms into words: figures for a whole spectrum, a caption for the live
 * spectrogram, and readings at one frequency or one cell. Both live texts start with live_head and
 * end there while the rate is unknown; live_spectrum_text then takes each axis's density and hands
 * over to spectrum_figures_text, which needs nothing live. The amplitudes of tones and bands go
 * through amplitude_text and the peaks' frequencies through frequency_text, so units and digits
 * agree between texts. Nothing is kept between calls.
 */
#include "analysis/spectrum_figures.h"

#include "analysis/live_spectrum.h"
#include "analysis/peaks.h"
#include "analysis/spectrogram_grid.h"
#include "analysis/spectrum_columns.h"
#include "analysis/vibration_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The unit follows the size, sign aside: 0.0123 is shown as 12.3 mg and 0.00005 as 50 µg. Zero has
// no size to go by and is shown in g.
std::string amplitude_text(double g)
{
    char text[32];
    const double size = std::abs(g);
    if (size >= 1 || size == 0)
        std::snprintf(text, sizeof text, "%.3g g", g);
    else if (size >= 1e-3)
        std::snprintf(text, sizeof text, "%.3g mg", g * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3g \u00b5g", g * 1e6);
    return text;
}

// Bins 4 Hz apart give one decimal (a tenth is 0.4 Hz), bins 0.5 Hz apart two, bins of 10 Hz or
// more none. Without a bin width it is two; six is the most.
std::string frequency_text(double hz, double bin_hz)
{
    // A tenth of a bin's width in the last digit shown.
    const int decimals = bin_hz > 0 ? std::max(0, int(std::ceil(-std::log10(bin_hz / 10)))) : 2;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f Hz", std::min(decimals, 6), hz);
    return text;
}

namespace {

// A live frequency view's first lines: which view, the keys, and the rate
// and how it is known. False where the rate is not known yet: the text then
// says so and is whole.
bool live_head(std::string& text, const char* view, const char* next, const LiveSpectrum& spectrum,
               bool log_frequency, double& rate_hz)
{
    // Both keys are named by what they lead to, not by what is shown: on a logarithmic axis L
    // reads "linear".
    text = std::string(view) + " view (F: " + next + ", L: " + (log_frequency ? "linear" : "logarithmic")
        + " frequency)\n";
    rate_hz = live_rate(spectrum);
    if (rate_hz <= 0) {
        text += "measuring the samples' rate: a second of them is needed";
        return false;
    }
    char line[96];
    // A given rate is shown to six significant digits, a measured one only to a tenth of a hertz.
    if (spectrum.given_hz > 0)
        std::snprintf(line, sizeof line, "rate %.6g Hz, as given (--rate)\n", rate_hz);
    else
        std::snprintf(line, sizeof line, "rate %.1f Hz, measured from the samples' arrival\n", rate_hz);
    text += line;
    return true;
}

}

std::string live_spectrum_text(const LiveSpectrum& spectrum, bool log_frequency)
{
    std::string text;
    double rate_hz = 0;
    // Without a rate there is no bin width and no scale for the densities, so nothing below can be
    // worked out.
    if (!live_head(text, "spectrum", "spectrogram", spectrum, log_frequency, rate_hz))
        return text;
    char line[160];
    // Said before the wait for a segment, so that a run whose every segment is left out shows why
    // its average stays empty.
    if (spectrum.too_large > 0)
        text += std::to_string(spectrum.too_large) + " segments left out: values too large to square (beyond about 1e154 g)\n";
    if (spectrum.segments == 0) {
        std::snprintf(line, sizeof line, "waiting for a segment of %d samples", spectrum.segment);
        return text + line;
    }
    std::vector<double> density[3];
    for (int axis = 0; axis < 3; ++axis)
        density[axis] = live_density(spectrum, axis);
    std::snprintf(line, sizeof line, "the last %g s averaged:\n", spectrum.average_s);
    return text + line
        + spectrum_figures_text(density, rate_hz, spectrum.segment, spectrum.segments, log_frequency, spectrum.band,
                                spectrum.machine);
}

std::string live_spectrogram_text(const LiveSpectrum& spectrum, bool log_frequency, double low_db, double high_db)
{
    std::string text;
    double rate_hz = 0;
    if (!live_head(text, "spectrogram", "time view", spectrum, log_frequency, rate_hz))
        return text;
    char line[200];
    std::snprintf(line, sizeof line,
                  "the last %g s, the newest at the right; segments of %d,\neach pixel the largest of the segments"
                  " and bins in it\ncolour: dB re 1 g\u00b2/Hz, %.0f (the ADXL357's own noise) to %.0f",
                  spectrum.average_s, spectrum.segment, low_db, high_db);
    return text + line;
}

std::string spectrum_figures_text(const std::vector<double> density[3], double rate_hz, int segment,
                                  long long segments, bool log_frequency, const Band& asked,
                                  const MachineClass* machine, const SampleMoments* moments)
{
    // segment is the FFT's length, not the number of bins: a density holds segment / 2 + 1 of
    // them, its last at half the rate.
    const double bin_hz = rate_hz / segment;
    std::string text;
    const char* const names[3] = {"X", "Y", "Z"};
    // The band a report quotes, up to the sensor's low-pass corner.
    bool clipped = false;
    // Worked out once, as the rate is the same for the three axes.
    const Band band = band_within(asked, rate_hz, clipped);
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<double>& d = density[axis];
        text += names[axis];
        // An axis without a density gets its own line and the others are still written; d.size() -
        // 1 below relies on this.
        if (d.empty()) {
            text += ": no spectrum\n";
            continue;
        }
        // RMS and peaks cover the bins the axis shows, so going to a logarithmic one takes bin 0
        // out of the RMS.
        const std::size_t first = first_shown_bin(log_frequency);
        text += " RMS " + amplitude_text(band_rms(d, bin_hz, first, d.size() - 1));
        char line[200];
        // A band with no width left has no figures. The other branch names the band as asked,
        // since the narrowed one would mean nothing to the reader.
        if (band.high_hz > band.low_hz) {
            const BandFigures figures = band_figures(d, bin_hz, band);
            std::snprintf(line, sizeof line, "; %g-%g Hz: %s, %.3g mm/s", band.low_hz, band.high_hz,
                          amplitude_text(figures.accel_rms_g).c_str(), figures.velocity_rms_mm_s);
            text += line;
            // The zone is judged by the velocity over the band, not by the acceleration.
            if (machine)
                text += std::string(" zone ") + zone_of(*machine, figures.velocity_rms_mm_s);
        } else {
            std::snprintf(line, sizeof line, "; %g-%g Hz: above a quarter of the rate", asked.low_hz, asked.high_hz);
            text += line;
        }
        text += "; peaks:\n ";
        // The number of segments sets how far a peak must stand above its floor: 13 times for one
        // segment, 4 times for 16, twice for 144.
        const std::vector<Peak> peaks = largest_peaks(d, bin_hz, 3, first, d.size() - 1, segments);
        // The mark always follows a space, after the first indent as after a comma: the search for
        // " ~" at the end depends on it.
        for (std::size_t i = 0; i < peaks.size(); ++i)
            text += (i ? ", " : " ") + std::string(peaks[i].approximate ? "~" : "") + frequency_text(peaks[i].hz, bin_hz)
                + " " + amplitude_text(peaks[i].rms_g);
        if (peaks.empty())
            text += " none stands clear of the floor";
        text += "\n";
        // Only where the caller has moments and samples went into them: crest and kurtosis of no
        // samples mean nothing.
        if (moments && moments[axis].taken > 0) {
            const SampleFigures figures = sample_figures(moments[axis]);
            std::snprintf(line, sizeof line, "  peak %s%s at sample %lld, crest %.3g, kurtosis %.3g\n",
                          figures.peak_g < 0 ? "-" : "", amplitude_text(std::abs(figures.peak_g)).c_str(),
                          (long long)figures.peak_at, figures.crest, figures.kurtosis);
            text += line;
        }
    }
    char figures[160];
    std::snprintf(figures, sizeof figures, "bins %.4g Hz apart; %lld segment%s of %d averaged\n", bin_hz, segments,
                  segments == 1 ? "" : "s", segment);
    text += figures;
    text += "grey dashes: the ADXL357's own noise, 80 \u00b5g/\u221aHz";
    // The mark is explained only if some axis used it.
    if (text.find(" ~") != std::string::npos)
        text += "\n~: within two bins of 0 Hz, half the rate or another peak: near";
    return text;
}

std::string spectrum_reading_text(const std::vector<double>& density, double bin_hz, long long segments, int axis,
                                  double hz)
{
    // The comparisons are negated so that a NaN, which fails each of them, is turned away too.
    if (density.empty() || !(bin_hz > 0) || !(hz >= -bin_hz / 2))
        return {};
    // The nearest bin, or the last for a frequency beyond it. With bins 4 Hz apart, 10.4 Hz reads
    // bin 3, and the text says 12.0 Hz: the place of the value shown, not the one asked for.
    const auto bin = std::size_t(std::min(std::llround(hz / bin_hz), (long long)density.size() - 1));
    const double d = density[bin];
    char text[200];
    // The density is a power, so its root is the amplitude; amplitude_text supplies the unit that
    // the /√Hz completes.
    std::snprintf(text, sizeof text, "%c at %s: %.3g g\u00b2/Hz (%s/\u221aHz)", "XYZ"[axis],
                  frequency_text(double(bin) * bin_hz, bin_hz).c_str(), d, amplitude_text(std::sqrt(d)).c_str());
    std::string reading = text;
    // The nearest is sought among the three largest peaks alone: a smaller one closer to hz is not
    // named.
    const std::vector<Peak> peaks = largest_peaks(density, bin_hz, 3, 1, density.size() - 1, segments);
    const auto nearest = std::min_element(peaks.begin(), peaks.end(), [hz](const Peak& a, const Peak& b) {
        return std::abs(a.hz - hz) < std::abs(b.hz - hz);
    });
    // Noise alone has no peaks; min_element then gives the end, and the reading stops at the bin's
    // own value.
    if (nearest != peaks.end())
        reading += "; nearest peak " + std::string(nearest->approximate ? "~" : "") + frequency_text(nearest->hz, bin_hz)
            + ", " + amplitude_text(nearest->rms_g);
    return reading;
}

std::string spectrogram_reading_text(const SpectrogramGrid& grid, int axis, double x, double y)
{
    // A grid not yet made has no columns, and per_column would divide by 0.
    if (grid.columns <= 0 || grid.rows <= 0 || !(grid.upper > grid.lower))
        return {};
    const int column = int(std::floor((x - grid.lower) / per_column(grid)));
    // y counts rows from the bottom, where row 0 holds the lowest frequencies.
    const int row = int(std::floor(y));
    if (column < 0 || column >= grid.columns || row < 0 || row >= grid.rows)
        return {};
    const double cell = grid.cells[axis][std::size_t(row) * std::size_t(grid.columns) + std::size_t(column)];
    // Sample n lies at x = n - 1.
    const long long first = (long long)std::ceil(grid.lower + column * per_column(grid)) + 1;
    // A column's right edge belongs to the next. At 2.5 positions a column from 0, column 1 covers
    // x 2.5 to 5, samples 4 and 5. A column narrower than a sample may hold none, and then names
    // the next one: at 0.25 a column, column 1 gives sample 2.
    const long long last = std::max(first, (long long)std::ceil(grid.lower + (column + 1) * per_column(grid)));
    const double bin_hz = grid.rate_hz / grid.segment;
    const double low = row_hz(row, grid.rows, grid.rate_hz, grid.segment, grid.log_frequency);
    const double high = row_hz(row + 1, grid.rows, grid.rate_hz, grid.segment, grid.log_frequency);
    std::string reading = std::string(1, "XYZ"[axis]) + ", "
        + (first == last ? "sample " + std::to_string(first)
                         : "samples " + std::to_string(first) + " to " + std::to_string(last))
        + ", " + frequency_text(low, bin_hz) + " to " + frequency_text(high, bin_hz) + ": ";
    // Cells start at 0, which also has no logarithm to show.
    if (!(cell > 0))
        return reading + "no segment here";
    char text[120];
    // Ten times the logarithm, as a density is already a power: 1e-6 g²/Hz is -60 dB.
    std::snprintf(text, sizeof text, "%.1f dB re 1 g\u00b2/Hz (%.3g g\u00b2/Hz)", 10 * std::log10(cell), cell);
    return reading + text;
}
