#pragma once

// The spectral density of each axis over a stretch of a recorded run, by
// Welch's method, streamed from the logs: the mean of its segments'.

#include "review/spectra/stretch_segments.h"

struct StretchSpectrum {
    bool ok = false;
    std::vector<std::string> said;  // why not, in one line each
    std::vector<double> density[3]; // g²/Hz a bin, x, y, z; empty if no segment
    long long segments = 0;         // averaged, each axis
    long long samples = 0;          // read from the stretch
    SampleNumber first = -1, last = -1;  // of the samples read
    SampleMoments moments[3];       // of every sample read, each axis
};

// `progress` counts the samples read; `stop` set ends the reading early
// (the result is then not ok, and says nothing).
StretchSpectrum stretch_spectrum(const SpectrumRequest& request, std::atomic<long long>* progress = nullptr,
                                 const std::atomic<bool>* stop = nullptr);

// What to say of a stretch too short for a single segment: `samples` read,
// from first to last.
std::string spectrum_too_short_text(long long samples, SampleNumber first, SampleNumber last, int segment);
inline std::string spectrum_too_short_text(const StretchSpectrum& spectrum, int segment)
{
    return spectrum_too_short_text(spectrum.samples, spectrum.first, spectrum.last, segment);
}

// The density's text for other tools: "frequency_hz\tx\ty\tz", then a line
// a bin, each figure in the shortest form that reads back exactly.
std::string spectrum_text(const StretchSpectrum& spectrum, int segment, double rate_hz);
