#pragma once

// What the spectrum view says in figures, for each axis: its three largest
// peaks (each frequency finer than a bin, its RMS amplitude from the power
// in its bins), the RMS over the frequencies shown; then the bin width, the
// segments averaged, and the sensor's own noise drawn for comparison.

#include <string>
#include <vector>

// The ADXL357's noise density by its data sheet, flat up to its low-pass
// corner at a quarter of the output data rate.
inline constexpr double sensor_noise_g = 80e-6;  // g/√Hz

struct Band;
struct MachineClass;
struct SampleMoments;

// Over `band` (its top held to a quarter of the rate), each axis's
// acceleration and velocity RMS, and with a machine's class the velocity's
// zone; given the samples' moments (three), each axis's peak, crest factor
// and kurtosis.
std::string spectrum_figures_text(const std::vector<double> density[3], double rate_hz, int segment,
                                  long long segments, bool log_frequency, const Band& band,
                                  const MachineClass* machine, const SampleMoments* moments = nullptr);

struct LiveSpectrum;

// The live spectrum view's status: which view, the keys, the rate and how
// it is known, then the figures of the average.
std::string live_spectrum_text(const LiveSpectrum& spectrum, bool log_frequency);

// The live spectrogram view's status likewise, its colour scale from
// low_db to high_db.
std::string live_spectrogram_text(const LiveSpectrum& spectrum, bool log_frequency, double low_db, double high_db);

// "0.0354 g", "12.3 mg" or "45.6 µg": an amplitude in the unit that suits it.
std::string amplitude_text(double g);

// A frequency to better than the bin width: "50.02 Hz".
std::string frequency_text(double hz, double bin_hz);

// What the spectrum view's pointer reads over an axis's panel: the bin under
// `hz`, its density in g²/Hz and as an amplitude density, and the nearest of
// the axis's listed peaks: "X at 125.0 Hz: 3.21e-05 g²/Hz (5.67 mg/√Hz);
// nearest peak 124.93 Hz, 12.3 mg". Empty where no bin is.
std::string spectrum_reading_text(const std::vector<double>& density, double bin_hz, long long segments, int axis,
                                  double hz);

struct SpectrogramGrid;

// What the spectrogram view's pointer reads over an axis's panel: the cell
// under sample position x and row position y (0 at the bottom), the samples
// and frequencies it stands for and its density in dB re 1 g²/Hz and in
// g²/Hz: "X, samples 12001 to 12256, 500.0 to 507.8 Hz: -62.0 dB re 1
// g²/Hz (6.31e-07 g²/Hz)", the numbers ungrouped; "no segment here" where
// none fell.
std::string spectrogram_reading_text(const SpectrogramGrid& grid, int axis, double x, double y);
