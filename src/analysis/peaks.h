#pragma once

// What a density says in figures: its largest peaks, each at a frequency
// finer than a bin and with the RMS amplitude of the power in its bins,
// and the RMS over a band. Hann's main lobe spans two bins either side of
// a tone's frequency: a peak's power is taken from those bins.

#include <cstddef>
#include <vector>

struct Peak {
    double hz = 0;       // between bins, from the three about the highest
    double rms_g = 0;    // the square root of the power in its bins
    double density = 0;  // the highest bin's, g²/Hz
};

// The `count` largest peaks of density (bin width bin_hz) from bin `first`
// to `last`, highest first; peaks closer than their main lobes are one.
std::vector<Peak> largest_peaks(const std::vector<double>& density, double bin_hz, int count, std::size_t first,
                                std::size_t last);

// The square root of the power in bins first to last.
double band_rms(const std::vector<double>& density, double bin_hz, std::size_t first, std::size_t last);
