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

std::string spectrum_figures_text(const std::vector<double> density[3], double rate_hz, int segment,
                                  long long segments, bool log_frequency);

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
