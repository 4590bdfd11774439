#pragma once

// What a density says in figures: its largest peaks, each at a frequency
// finer than a bin and with the RMS amplitude of the power in its bins,
// and the RMS over a band. Hann's main lobe spans two bins either side of
// a tone's frequency: a peak's power is taken from those bins, a bin two
// peaks share split between them as Hann's response puts their power
// there.

#include <cstddef>
#include <vector>

struct Peak {
    double hz = 0;       // between bins, from the three about the highest
    double rms_g = 0;    // the square root of the power in its bins
    double density = 0;  // the highest bin's, g²/Hz
    // Within two bins of 0 Hz or half the rate, where the tone's image
    // beyond the end shares its bins: its figures are near, not exact.
    bool approximate = false;
};

// The `count` largest peaks of density (bin width bin_hz) from bin `first`
// to `last`, highest first, the end bins among them: each a local maximum
// that stands clear of the median of the bins about it (by more than the
// noise of `segments` averaged segments reaches) and is no larger peak's
// sidelobe. None where none stands clear: noise alone has no peaks.
std::vector<Peak> largest_peaks(const std::vector<double>& density, double bin_hz, int count, std::size_t first,
                                std::size_t last, long long segments = 1);

// The square root of the power in bins first to last.
double band_rms(const std::vector<double>& density, double bin_hz, std::size_t first, std::size_t last);
