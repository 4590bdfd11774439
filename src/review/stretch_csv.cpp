/*
 * Copies a stretch of a run's samples to a CSV file, with each sample's time in seconds where
 * times are known. samples_in_seconds turns a span of time into sample numbers, and
 * write_stretch_csv streams those samples into an output file through a text buffer of about a
 * MiB. The file is finished only after the read, when it is known whether anything went wrong or a
 * stop was asked for.
 */
#include "review/stretch_csv.h"

#include "review/output_file.h"

#include "run_files/run_file_names.h"
#include "run_files/log_reading.h"
#include "run_files/log_source.h"
#include "review/run_reading.h"
#include "review/stretch_reading.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// "12.345678": microseconds as seconds, to the microsecond.
void append_seconds(std::string& out, long long us)
{
    // The sign is written apart because the whole seconds can be 0, which would lose it: -500,000
    // gives -0.500000.
    if (us < 0) {
        out += '-';
        us = -us;
    }
    out += std::to_string(us / 1'000'000);
    char fraction[8] = {'.'};
    // Filled from the last digit back, so leading zeros are kept: 12,000,345 gives 12.000345.
    long long rest = us % 1'000'000;
    for (int i = 6; i >= 1; --i, rest /= 10)
        fraction[i] = char('0' + rest % 10);
    out.append(fraction, 7);
}

}

// A negative from_s or to_s leaves that end open. False means that no sample lies in the span.
bool samples_in_seconds(const SampleTimes& times, SampleNumber first, SampleNumber last, double from_s, double to_s,
                        SampleNumber& from, SampleNumber& to)
{
    // In microseconds held within some 127,000 years: a time past any run
    // stays past it, never wraps round to before it.
    const auto us = [](double s) { return (long long)std::clamp(s * 1e6, -4e18, 4e18); };
    from = first;
    if (from_s >= 0 && !first_taken_at(times, us(std::ceil(from_s * 1e6) / 1e6), first, last, from))
        return false;
    // Up to the sample before the first taken after to_s; the last if none is.
    to = last;
    SampleNumber after = 0;
    // The search starts a microsecond past to_s, so a sample taken exactly then is included: for 2
    // s it looks from 2,000,001, and if that finds sample 501, to is 500.
    if (to_s >= 0 && first_taken_at(times, us(std::floor(to_s * 1e6) / 1e6) + 1, first, last, after))
        to = after - 1;
    // A span that falls between two samples gives from one above to.
    return from <= to;
}

CsvWritten write_stretch_csv(const CsvRequest& request, const SampleTimes& times)
{
    CsvWritten written;
    OutputFile out;
    std::string why;
    if (!open_output(out, request.file, why)) {
        written.said.push_back(why);
        return written;
    }
    std::string rows = "sample,time_s,x,y,z\n";
    bool wrote = true;
    const StretchRead read = read_stretch(request.folder, request.from, request.to, [&](const StretchSample& sample) {
        rows += std::to_string(sample.number);
        rows += ',';
        // With no known times the field stays empty, but its commas remain and the columns hold.
        if (times.known)
            append_seconds(rows, time_of(times, sample.number));
        // The texts are passed on as they are, not made again from numbers, so no digit changes.
        for (std::string_view value : sample.texts) {
            rows += ',';
            rows += value;
        }
        rows += '\n';
        if (rows.size() >= (1 << 20)) {
            wrote = std::fwrite(rows.data(), 1, rows.size(), out.file.get()) == rows.size();
            rows.clear();
            written.stopped = request.stop && request.stop->load();
        }
        return wrote && !written.stopped;
    });
    // Asked once more, since a stretch shorter than the buffer never reaches the check in the
    // loop.
    written.stopped = written.stopped || (request.stop && request.stop->load());
    if (wrote && !written.stopped)
        std::fwrite(rows.data(), 1, rows.size(), out.file.get());
    written.said = read.said;
    // The file is to be kept only if the read had nothing to say and no stop came.
    const bool placed = finish_output(out, read.said.empty() && !written.stopped, why);
    if (!why.empty())
        written.said.push_back(why);
    written.ok = placed;
    return written;
}
