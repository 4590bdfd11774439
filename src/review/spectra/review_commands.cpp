#include "review/spectra/review_commands.h"

#include "console/console.h"
#include "display/axis_ticks.h"
#include "run_files/log_reading.h"
#include "review/review_request.h"
#include "review/output_file.h"
#include "review/review_texts.h"
#include "review/run_info.h"
#include "review/run_opening.h"
#include "review/run_places.h"
#include "review/stretch_csv.h"
#include "review/spectra/stretch_spectrogram.h"
#include "review/spectra/stretch_spectrum.h"
#include "review/spectra/trend_csv.h"
#include "review/time_reading.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The run and its time file read without a window, what is wrong with them
// said as review says it; false if a log cannot be read.
bool read_without_a_window(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop,
                           RecordedRun& run, RunTimes& times)
{
    std::atomic<long long> progress{0};
    open_run(run, request.folder, request.use_cache, progress, stop);
    if (stop)
        return false;
    times = read_run_times(request.folder);
    for (const std::string& line : run.said)
        say(console, line);
    for (const std::string& line : times.said)
        say(console, line);
    return !run.unreadable;
}

// --info: what the run was, on standard output. Status 1 when nothing can
// be shown.
int print_run_info(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop)
{
    RecordedRun run;
    RunTimes times;
    if (!read_without_a_window(request, console, stop, run, times))
        return 1;
    const RunShown shown = run_shown(run);
    const std::string text = run_info_text(run, shown, times);
    add_lines(console.echo, text, (long long)std::count(text.begin(), text.end(), '\n'));
    return shown.count > 0 ? 0 : 1;
}

// A run opened without a window for a stretch of it: the samples all three
// logs hold and each one's time (from the time file or --rate).
struct StretchSource {
    RecordedRun run;
    RunShown shown;
    RunTimes run_times;
    SampleTimes times;
};

// False, with what is wrong said, when there is nothing to write.
bool open_for_a_stretch(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop,
                        StretchSource& source)
{
    RecordedRun& run = source.run;
    if (!read_without_a_window(request, console, stop, run, source.run_times))
        return false;
    source.shown = run_shown(run);
    if (source.shown.count == 0) {
        say(console, "nothing to write: no sample is in all three logs");
        return false;
    }
    const TimeSummary summary = summarise_times(source.run_times.events);
    source.times = sample_times(source.run_times.events, summary.rate_hz, request.rate_hz, source.shown.first);
    return true;
}

// The stretch asked for, by times or by numbers: by times, from and to set
// to the samples the run holds there. False, what is wrong said, where it
// lies outside the run.
bool stretch_asked(const ReviewRequest& request, Console& console, const StretchSource& source, SampleNumber& from,
                   SampleNumber& to)
{
    const RunShown& shown = source.shown;
    if (request.from_s >= 0 || request.to_s >= 0) {
        if (samples_in_seconds(source.times, shown.first, shown.last, request.from_s, request.to_s, from, to))
            return true;
        say(console, "no sample of the run is in the stretch asked for: it holds "
                         + duration_text(time_of(source.times, shown.last)) + " from its first sample");
        return false;
    }
    if (!outside_the_run(shown, request.from, request.to))
        return true;
    say(console, outside_the_run_text(shown, request.from, request.to));
    return false;
}

// --csv: the stretch asked for, streamed from the logs; its numbers are
// checked against what the run holds, as review checks them.
int write_csv(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop)
{
    StretchSource source;
    if (!open_for_a_stretch(request, console, stop, source))
        return 1;
    const SampleTimes& times = source.times;
    CsvRequest csv;
    csv.folder = request.folder;
    csv.file = request.output_file;
    csv.from = request.from;
    csv.to = request.to;
    csv.stop = &stop;
    if ((request.from_s >= 0 || request.to_s >= 0) && !times.known) {
        const bool present = source.run_times.present;
        say(console, rate_needed_text(present ? "--from-time and --to-time need the run's rate"
                                              : "--from-time and --to-time need the run's times",
                                      present));
        return 2;
    }
    if (!stretch_asked(request, console, source, csv.from, csv.to))
        return 2;
    const CsvWritten written = write_stretch_csv(csv, times);
    for (const std::string& line : written.said)
        say(console, line);
    return written.ok ? 0 : 1;
}

// The segments a spectrum of the stretch asked for is worked out from: 0,
// or the status to end with, what is wrong said (1: nothing to read; 2: the
// run's rate unknown, or a stretch outside the run).
int segments_asked(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop, const char* option,
                   SpectrumRequest& segments, long long* most_segments = nullptr)
{
    StretchSource source;
    if (!open_for_a_stretch(request, console, stop, source))
        return 1;
    const SampleTimes& times = source.times;
    if (!times.known || times.rate_hz <= 0) {
        say(console, rate_needed_text(std::string(option) + " needs the run's rate", source.run_times.present));
        return 2;
    }
    if (outside_the_run(source.shown, request.from, request.to)) {
        say(console, outside_the_run_text(source.shown, request.from, request.to));
        return 2;
    }
    segments.folder = request.folder;
    segments.from = request.from >= 0 ? request.from : source.shown.first;
    segments.to = request.to >= 0 ? request.to : source.shown.last;
    segments.segment = request.segment;
    segments.rate_hz = times.rate_hz;
    segments.breaks = pause_breaks(times);
    // Counted over the samples the run holds: a gap's numbers hold none.
    if (most_segments)
        for (SampleNumber piece : pieces_within(source.run, source.shown, segments.from, segments.to))
            *most_segments += segments_in(piece, request.segment);
    return 0;
}

// --spectrum-csv: each axis's density over the stretch asked for, streamed
// from the logs; what cannot be worked out is said with status 2.
int write_spectrum_csv(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop)
{
    SpectrumRequest segments;
    if (const int status = segments_asked(request, console, stop, "--spectrum-csv", segments))
        return status;
    const StretchSpectrum spectrum = stretch_spectrum(segments, nullptr, &stop);
    if (stop)
        return 1;
    for (const std::string& line : spectrum.said)
        say(console, line);
    if (!spectrum.ok)
        return 1;
    if (spectrum.segments == 0) {
        say(console, spectrum_too_short_text(spectrum, request.segment));
        return 2;
    }
    const std::string text = spectrum_text(spectrum, request.segment, segments.rate_hz);
    OutputFile out;
    std::string why;
    if (open_output(out, request.output_file, why)) {
        std::fwrite(text.data(), 1, text.size(), out.file.get());
        if (finish_output(out, true, why))
            return 0;
    }
    say(console, why);
    return 1;
}

// --spectrogram-csv: each segment's density over the stretch asked for,
// streamed from the logs, if it holds no more segments than a script can be
// handed.
int write_spectrogram_csv(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop)
{
    SpectrumRequest segments;
    long long most = 0;
    if (const int status = segments_asked(request, console, stop, "--spectrogram-csv", segments, &most))
        return status;
    if (most > most_spectrogram_segments) {
        say(console, "samples " + grouped_digits(segments.from) + " to " + grouped_digits(segments.to) + " hold up to "
                         + grouped_digits(most) + " segments of " + grouped_digits(request.segment)
                         + ": --spectrogram-csv writes at most 10,000 (give a shorter stretch or a longer --segment)");
        return 2;
    }
    OutputFile out;
    std::string why;
    if (!open_output(out, request.output_file, why)) {
        say(console, why);
        return 1;
    }
    const SegmentsRead read = write_spectrogram_text(segments, out.file.get(), &stop);
    for (const std::string& line : read.said)
        say(console, line);
    const bool some = segments_in(read.samples, request.segment) > 0;
    const bool placed = finish_output(out, read.ok && some && !stop, why);
    if (!why.empty())
        say(console, why);
    if (placed || !read.ok || !why.empty() || stop)
        return placed ? 0 : 1;
    say(console, spectrum_too_short_text(read.samples, read.first, read.last, request.segment));
    return 2;
}

// --trend-csv: the figures of each interval of the stretch asked for,
// streamed from the logs; what cannot be worked out is said with status 2.
int write_trend_csv(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop)
{
    StretchSource source;
    if (!open_for_a_stretch(request, console, stop, source))
        return 1;
    const SampleTimes& times = source.times;
    const RunShown& shown = source.shown;
    if (!times.known || times.rate_hz <= 0) {
        say(console, rate_needed_text("--trend-csv needs the run's rate", source.run_times.present));
        return 2;
    }
    TrendRequest trend;
    SpectrumRequest& segments = trend.segments;
    segments.from = request.from >= 0 ? request.from : shown.first;
    segments.to = request.to >= 0 ? request.to : shown.last;
    if (!stretch_asked(request, console, source, segments.from, segments.to))
        return 2;
    char line[300];
    const double in_interval = request.interval_s * times.rate_hz;
    if (in_interval < request.segment) {
        std::snprintf(line, sizeof line,
                      "--interval %g: an interval holds %.0f samples at %g Hz, fewer than a segment of %d (give a longer"
                      " --interval or a smaller --segment)",
                      request.interval_s, std::floor(in_interval), times.rate_hz, request.segment);
        say(console, line);
        return 2;
    }
    bool clipped = false;
    trend.band = band_within(Band{request.band_low_hz, request.band_high_hz}, times.rate_hz, clipped);
    if (!(trend.band.high_hz > trend.band.low_hz)) {
        std::snprintf(line, sizeof line, "--band %g-%g: its bottom is not below a quarter of the rate, %g Hz",
                      request.band_low_hz, request.band_high_hz, times.rate_hz / 4);
        say(console, line);
        return 2;
    }
    segments.folder = request.folder;
    segments.segment = request.segment;
    segments.rate_hz = times.rate_hz;
    segments.breaks = pause_breaks(times);
    segments.place = place_of(source.run, shown, segments.from);
    trend.times = &times;
    trend.interval_s = request.interval_s;
    trend.machine = machine_class_named(request.machine);
    OutputFile out;
    std::string why;
    if (!open_output(out, request.output_file, why)) {
        say(console, why);
        return 1;
    }
    long long intervals = 0;
    const SegmentsRead read = write_trend_text(trend, out.file.get(), &stop, intervals);
    for (const std::string& said : read.said)
        say(console, said);
    const bool placed = finish_output(out, read.ok && intervals > 0 && !stop, why);
    if (!why.empty())
        say(console, why);
    if (placed || !read.ok || !why.empty() || stop)
        return placed ? 0 : 1;
    say(console, "no sample is in the stretch asked for: nothing to write");
    return 2;
}

}

int write_review_output(const ReviewRequest& request, Console& console, const std::atomic<bool>& stop)
{
    switch (request.output) {
    case Output::info: return print_run_info(request, console, stop);
    case Output::csv: return write_csv(request, console, stop);
    case Output::spectrum_csv: return write_spectrum_csv(request, console, stop);
    case Output::spectrogram_csv: return write_spectrogram_csv(request, console, stop);
    case Output::trend_csv: return write_trend_csv(request, console, stop);
    case Output::window: break;
    }
    return 2;
}
