// Each axis's spectral density: tones, noise and offsets made here with
// known answers, a recorded run's stretch against SciPy's Welch on the same
// logs, and what the program says of a spectrum it cannot work out.
#include "analysis/kept_spectrogram.h"
#include "analysis/live_grid.h"
#include "analysis/live_spectrum.h"
#include "analysis/spectrogram_grid.h"
#include "analysis/spectrum_figures.h"
#include "analysis/peaks.h"
#include "analysis/spectrum_columns.h"
#include "analysis/vibration_figures.h"
#include "analysis/welch.h"
#include "recorded_logs.h"
#include "run_files/format_value.h"
#include "review/run_places.h"
#include "review/spectra/run_spectrogram.h"
#include "review/spectra/stretch_spectrogram.h"
#include "review/spectra/stretch_spectrum.h"

#include <QtTest>

#include <cmath>
#include <numeric>
#include <random>

namespace {

const double pi = std::acos(-1.0);

// The run's values as its logs hold them, so that a density worked out
// from the numbers here is the one read back from the logs.
double as_logged(double value)
{
    return std::stod(format_value(value));
}

struct Ran {
    int status = -1;
    QString err;
};

Ran accel_plot(const QStringList& arguments)
{
    QProcess program;
    program.start(qEnvironmentVariable("ACCEL_PLOT"), arguments);
    Ran ran;
    if (!program.waitForFinished(120000))
        return ran;
    ran.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    ran.err = QString::fromLocal8Bit(program.readAllStandardError());
    return ran;
}

// A Python with SciPy, or empty.
QString python_with_scipy()
{
    for (const QString& python : {QString("/usr/bin/python3"), QString("python3")}) {
        QProcess probe;
        probe.start(python, {"-c", "import scipy.signal"});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return {};
}

// A run of 300,000 samples at 4000 Hz with a gap in the numbers (100,001 to
// 100,500 in no log) and a pause before sample 200,001: noise, a 1 kHz
// burst of 200 samples and a 500 Hz tone from 250,001 to 260,000.
const std::vector<SampleNumber> pause_at = {200'001};

void write_run_with_a_gap(const QString& folder)
{
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 0.001);
    write_logs(folder, 300'000, [&](int axis, SampleNumber k, const std::string&) {
        if (k > 100'000 && k <= 100'500)
            return std::string();
        double value = noise(random);
        if (k > 150'000 && k <= 150'200)
            value += 0.02 * std::sin(2 * pi * 1000 * double(k) / 4000 + axis);
        if (k > 250'000 && k <= 260'000)
            value += 0.05 * std::sin(2 * pi * 500 * double(k) / 4000);
        return std::to_string(k) + "\t" + format_value(value) + "\n";
    });
}

// The run as review first reads it, its spectrogram kept as it is read.
struct FirstRead {
    RecordedRun run;
    RunSpectrogram spectrogram;
    RunShown shown;
};

std::unique_ptr<FirstRead> read_first(const QString& folder, int segment)
{
    auto read = std::make_unique<FirstRead>();
    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    start_run_spectrogram(read->spectrogram, segment, pause_at);
    read_run(read->run, folder.toStdString(), progress, stop, run_spectrogram_sink(read->spectrogram));
    end_run_spectrogram(read->spectrogram, true);
    read->shown = run_shown(read->run);
    return read;
}

}

namespace {

// Welch's density of one array, half-overlapping segments from its start.
std::vector<double> welch_density(const std::vector<double>& values, double rate_hz, int segment)
{
    if (values.size() < std::size_t(segment))
        return {};
    WelchSum sum = make_welch_sum(segment, rate_hz);
    for (std::size_t at = 0; at + std::size_t(segment) <= values.size(); at += std::size_t(segment / 2))
        add_segment(sum, values.data() + at);
    return mean_density(sum);
}

}

class TestSpectrum : public QObject {
    Q_OBJECT
private slots:
    void a_tone_is_found_and_measured_data();
    void a_tone_is_found_and_measured();
    void white_noise_is_flat_at_its_variance();
    void an_offset_is_in_no_bin();
    void the_power_is_the_samples_power_data();
    void the_power_is_the_samples_power();
    void segments_never_span_a_gap_or_a_pause_data();
    void segments_never_span_a_gap_or_a_pause();
    void a_run_against_scipy_data();
    void a_run_against_scipy();
    void the_program_data();
    void the_program();
    void a_narrow_peak_is_never_lost_between_columns_data();
    void a_narrow_peak_is_never_lost_between_columns();
    void the_y_axis_only_widens_by_whole_decades();
    void the_live_average_data();
    void the_live_average();
    void a_spectrograms_cells_are_its_segments();
    void a_tone_lights_its_cells_from_start_to_stop();
    void a_short_burst_shows_in_a_long_run();
    void a_chirp_is_a_rising_line();
    void the_whole_runs_spectrogram_is_its_segments();
    void kept_groups_hold_the_largest_of_theirs();
    void a_zoomed_stretch_has_the_whole_runs_segments();
    void a_run_against_scipys_spectrogram();
    void the_spectrogram_csv_refuses_data();
    void the_spectrogram_csv_refuses();
    void the_spectrogram_csv_counts_the_samples_there();
    void values_too_large_to_square();
    void live_values_too_large_to_square();
    void the_live_grid_fills_each_segments_time();
    void peaks_that_are_there_data();
    void peaks_that_are_there();
    void how_strong_data();
    void how_strong();
    void the_zones_data();
    void the_zones();
    void the_band_and_the_zone_in_the_text_data();
    void the_band_and_the_zone_in_the_text();
    void the_trend_against_scipy();
    void the_trend_csv_refuses_data();
    void the_trend_csv_refuses();
    void the_pointer_reads_a_spectrum_and_a_spectrogram();
};

void TestSpectrum::a_tone_is_found_and_measured_data()
{
    QTest::addColumn<double>("bin");        // the tone's frequency in bins
    QTest::addColumn<double>("amplitude");  // g
    QTest::addColumn<int>("segment");
    QTest::newRow("on a bin") << 100.0 << 0.05 << 4096;
    QTest::newRow("between two bins") << 100.5 << 0.05 << 4096;
    QTest::newRow("a third of a bin off") << 317.33 << 0.002 << 1024;
    QTest::newRow("low, in a short segment") << 20.3 << 1.0 << 256;
    QTest::newRow("near half the rate") << 2000.2 << 0.3 << 4096;
}

// The peak's frequency within a tenth of a bin, its RMS amplitude within 1 %,
// under a hundred times weaker noise and a second, weaker tone.
void TestSpectrum::a_tone_is_found_and_measured()
{
    QFETCH(double, bin);
    QFETCH(double, amplitude);
    QFETCH(int, segment);
    const double rate = 4000, hz = bin * rate / segment;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, amplitude / 300);
    std::vector<double> values(std::size_t(segment) * 12);
    for (std::size_t n = 0; n < values.size(); ++n)
        values[n] = amplitude * std::sin(2 * pi * hz * double(n) / rate + 0.3)
            + amplitude / 4 * std::sin(2 * pi * (hz * 0.6) * double(n) / rate) + noise(random);
    const std::vector<double> density = welch_density(values, rate, segment);
    QCOMPARE(density.size(), std::size_t(segment / 2 + 1));
    const double width = rate / segment;
    const std::vector<Peak> peaks = largest_peaks(density, width, 3, 1, density.size() - 1);
    QVERIFY(peaks.size() >= 2);
    QVERIFY2(std::abs(peaks[0].hz - hz) <= width / 10, qPrintable(QString("%1 Hz for %2 Hz").arg(peaks[0].hz).arg(hz)));
    QVERIFY2(std::abs(peaks[0].rms_g / (amplitude / std::sqrt(2.0)) - 1) <= 0.01,
             qPrintable(QString("%1 g RMS for %2").arg(peaks[0].rms_g).arg(amplitude / std::sqrt(2.0))));
    QVERIFY(std::abs(peaks[1].hz - hz * 0.6) <= width / 10);
    QVERIFY(std::abs(peaks[1].rms_g / (amplitude / 4 / std::sqrt(2.0)) - 1) <= 0.01);
}

// Noise of variance σ² spreads it evenly over the band: 2σ²/rate a hertz.
void TestSpectrum::white_noise_is_flat_at_its_variance()
{
    const double rate = 4000, sigma = 0.01;
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, sigma);
    std::vector<double> values(4096 * 40);
    for (double& value : values)
        value = noise(random);
    const std::vector<double> density = welch_density(values, rate, 4096);
    const double expected = 2 * sigma * sigma / rate;
    // In tenths of the band, each averaged over its bins: flat throughout.
    const std::size_t bins = density.size() - 2, tenth = bins / 10;
    for (int part = 0; part < 10; ++part) {
        const auto from = density.begin() + 1 + part * std::ptrdiff_t(tenth);
        const double mean = std::accumulate(from, from + std::ptrdiff_t(tenth), 0.0) / double(tenth);
        QVERIFY2(std::abs(mean / expected - 1) <= 0.05, qPrintable(QString("tenth %1: %2 for %3").arg(part).arg(mean).arg(expected)));
    }
}

// Each segment's mean is taken away: an offset, however large, leaves
// every bin as the signal without it has it (and the first bin holds only
// what the window makes of the signal's slow part, as it does without).
void TestSpectrum::an_offset_is_in_no_bin()
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 0.001);
    std::vector<double> values(4096 * 5), offset(values.size());
    for (std::size_t n = 0; n < values.size(); ++n) {
        values[n] = noise(random) + 0.01 * std::sin(double(n) * 0.05);
        offset[n] = values[n] + 1.5;
    }
    const std::vector<double> plain = welch_density(values, 4000, 1024);
    const std::vector<double> shifted = welch_density(offset, 4000, 1024);
    QCOMPARE(shifted.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k)
        QVERIFY2(std::abs(shifted[k] - plain[k]) <= 1e-6 * plain[k] + 1e-20,
                 qPrintable(QString("bin %1: %2 for %3").arg(k).arg(shifted[k]).arg(plain[k])));
    QVERIFY(welch_density(std::vector<double>(1023, 1.0), 4000, 1024).empty());
}

void TestSpectrum::the_power_is_the_samples_power_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("noise") << "noise";
    QTest::newRow("a tone and noise") << "tone";
    QTest::newRow("the recorded run's vibration and spikes") << "recorded";
}

// Parseval: the RMS from the density over every bin is the RMS of the
// samples with their mean taken away, within 2 %.
void TestSpectrum::the_power_is_the_samples_power()
{
    QFETCH(QString, signal);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 0.02);
    std::vector<double> values(4096 * 30);
    for (std::size_t n = 0; n < values.size(); ++n)
        values[n] = signal == "recorded" ? recorded_value(SampleNumber(n), 1)
                    : signal == "tone"   ? 0.3 + 0.1 * std::sin(2 * pi * 123.4 * double(n) / 4000) + noise(random)
                                         : noise(random);
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    double squares = 0;
    for (double value : values)
        squares += (value - mean) * (value - mean);
    const double rms = std::sqrt(squares / double(values.size()));
    const std::vector<double> density = welch_density(values, 4000, 4096);
    const double from_density = band_rms(density, 4000.0 / 4096, 0, density.size() - 1);
    QVERIFY2(std::abs(from_density / rms - 1) <= 0.02, qPrintable(QString("%1 g for %2 g").arg(from_density).arg(rms)));
}

void TestSpectrum::segments_never_span_a_gap_or_a_pause_data()
{
    QTest::addColumn<QList<qlonglong>>("missing");  // first and last of a gap, or none
    QTest::addColumn<QList<qlonglong>>("breaks");   // samples after a pause
    QTest::addColumn<QList<qlonglong>>("pieces");   // first and last of each stretch of segments
    QTest::newRow("no gap") << QList<qlonglong>{} << QList<qlonglong>{} << QList<qlonglong>{1, 10000};
    QTest::newRow("a gap") << QList<qlonglong>{5001, 5010} << QList<qlonglong>{} << QList<qlonglong>{1, 5000, 5011, 10000};
    QTest::newRow("a gap and a pause") << QList<qlonglong>{5001, 5010} << QList<qlonglong>{7001}
                                       << QList<qlonglong>{1, 5000, 5011, 7000, 7001, 10000};
    QTest::newRow("a pause at the gap's end") << QList<qlonglong>{5001, 5010} << QList<qlonglong>{5011}
                                              << QList<qlonglong>{1, 5000, 5011, 10000};
    QTest::newRow("a piece shorter than a segment") << QList<qlonglong>{1501, 1600} << QList<qlonglong>{2000}
                                                    << QList<qlonglong>{1, 1500, 2000, 10000};
}

// A stretch read from the logs is the segments of its pieces taken in one
// go, each piece's as if it were alone.
void TestSpectrum::segments_never_span_a_gap_or_a_pause()
{
    QFETCH(QList<qlonglong>, missing);
    QFETCH(QList<qlonglong>, breaks);
    QFETCH(QList<qlonglong>, pieces);
    QTemporaryDir dir;
    write_logs(dir.path(), 10000, [&](int, SampleNumber k, const std::string& record) {
        return !missing.isEmpty() && k >= missing[0] && k <= missing[1] ? std::string() : record;
    });
    SpectrumRequest request;
    request.folder = dir.path().toStdString();
    request.segment = 1024;
    request.rate_hz = 4000;
    request.breaks.assign(breaks.begin(), breaks.end());
    const StretchSpectrum spectrum = stretch_spectrum(request);
    QVERIFY(spectrum.ok);
    QCOMPARE(spectrum.first, SampleNumber(1));
    QCOMPARE(spectrum.last, SampleNumber(10000));
    for (int axis = 0; axis < 3; ++axis) {
        WelchSum sum = make_welch_sum(1024, 4000);
        for (int p = 0; p < pieces.size(); p += 2) {
            std::vector<double> values;
            for (SampleNumber k = pieces[p]; k <= pieces[p + 1]; ++k)
                if (missing.isEmpty() || k < missing[0] || k > missing[1])
                    values.push_back(as_logged(recorded_value(k, axis)));
            for (std::size_t at = 0; at + 1024 <= values.size(); at += 512)
                add_segment(sum, values.data() + at);
        }
        QCOMPARE(spectrum.segments, sum.segments);
        const std::vector<double> expected = mean_density(sum);
        QCOMPARE(spectrum.density[axis].size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            QVERIFY2(std::abs(spectrum.density[axis][k] - expected[k]) <= 1e-12 * expected[k],
                     qPrintable(QString("axis %1 bin %2: %3 for %4").arg(axis).arg(k).arg(spectrum.density[axis][k]).arg(expected[k])));
    }    // A view that moved on stops the reading: nothing of it is shown.
    std::atomic<bool> stop{true};
    std::atomic<long long> progress{0};
    QVERIFY(!stretch_spectrum(request, &progress, &stop).ok);
    QVERIFY(progress < 10000);
}

void TestSpectrum::a_run_against_scipy_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<double>("rate");
    QTest::newRow("256 at 4000 Hz") << 256 << 4000.0;
    QTest::newRow("4096 at 4000 Hz") << 4096 << 4000.0;
    QTest::newRow("65536 at 125 Hz") << 65536 << 125.0;
}

// The program's figures for a run's logs and SciPy's on the same logs:
// every bin above 1e-20 g²/Hz within a relative 1e-6.
void TestSpectrum::a_run_against_scipy()
{
    QFETCH(int, segment);
    QFETCH(double, rate);
    static const QString python = python_with_scipy();
    if (python.isEmpty())
        QSKIP("no Python with SciPy here (scripts/setup --test installs python3-scipy): not compared");
    QTemporaryDir dir;
    write_logs(dir.path(), 150'000);
    const QString csv = dir.filePath("spectrum.tsv");
    const Ran ran = accel_plot({"--review", dir.path(), "--rate", QString::number(rate), "--segment",
                                QString::number(segment), "--spectrum-csv", csv});
    QCOMPARE(ran.err, QString());
    QCOMPARE(ran.status, 0);
    const char* script = R"(
import sys, numpy, scipy.signal
folder, tsv, fs, n = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
rows = numpy.loadtxt(tsv, skiprows=1, delimiter='\t')
with open(tsv) as f:
    assert f.readline() == 'frequency_hz\tx\ty\tz\n'
f, _ = scipy.signal.welch(numpy.zeros(n), fs, nperseg=n)
assert numpy.array_equal(rows[:, 0], f), 'frequencies differ'
compared, worst = 0, 0.0
for axis, name in enumerate('xyz'):
    x = numpy.loadtxt(folder + '/data_' + name + '.txt', delimiter='\t')[:, 1]
    _, p = scipy.signal.welch(x, fs, window='hann', nperseg=n, noverlap=n // 2, detrend='constant',
                              scaling='density', average='mean')
    ours = rows[:, 1 + axis]
    big = p > 1e-20
    compared += int(big.sum())
    worst = max(worst, float(numpy.max(numpy.abs(ours[big] - p[big]) / p[big])))
print(compared, worst)
)";
    QProcess scipy;
    scipy.start(python, {"-c", script, dir.path(), csv, QString::number(rate), QString::number(segment)});
    QVERIFY(scipy.waitForFinished(120000));
    QCOMPARE(QString::fromLocal8Bit(scipy.readAllStandardError()), QString());
    const QStringList figures = QString::fromLatin1(scipy.readAllStandardOutput()).split(' ');
    QCOMPARE(figures.size(), 2);
    QVERIFY2(figures[0].toInt() >= 3 * (segment / 2), qPrintable("bins compared: " + figures[0]));
    QVERIFY2(figures[1].toDouble() <= 1e-6, qPrintable("largest relative difference: " + figures[1]));
}

void TestSpectrum::the_program_data()
{
    QTest::addColumn<QString>("time_file");  // its text; - for none
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    const QString steady = "1\t2026-12-17T10:00:00.000000Z\tstart\n"
                           "1001\t2026-12-17T10:00:01.000000Z\tat\n"
                           "2001\t2026-12-17T10:00:02.000000Z\tat\n"
                           "5000\t2026-12-17T10:00:04.999000Z\tstop\n";
    QTest::newRow("the rate from the time file") << steady << QStringList{"--segment", "1024"} << 0 << "";
    QTest::newRow("a rate given") << "-" << QStringList{"--rate", "1000", "--from", "100", "--to", "400", "--segment", "256"}
                                  << 0 << "";
    QTest::newRow("no rate to be had") << "-" << QStringList{} << 2
        << "--spectrum-csv needs the run's rate: it has no data_time.txt (give --rate HZ)\n";
    QTest::newRow("a stretch shorter than a segment") << steady << QStringList{"--from", "100", "--to", "1000"} << 2
        << "samples 100 to 1,000 are 901 samples: a spectrum needs a segment of 4,096 consecutive samples (give a "
           "longer stretch or a smaller --segment)\n";
    QTest::newRow("a segment not a power of two") << steady << QStringList{"--segment", "1000"} << 2
        << "accel-plot: --segment 1000: a segment is a power of two of samples from 256 to 65536 (accel-plot --help"
           " lists the options)\n";
    QTest::newRow("a segment too long") << steady << QStringList{"--segment", "131072"} << 2
        << "accel-plot: --segment 131072: a segment is a power of two of samples from 256 to 65536 (accel-plot --help"
           " lists the options)\n";
    QTest::newRow("a rate out of range") << steady << QStringList{"--rate", "200000"} << 2
        << "accel-plot: --rate 200000: a rate is a number of samples a second from 0.1 to 100000 (accel-plot --help"
           " lists the options)\n";
    QTest::newRow("a stretch past the run") << steady << QStringList{"--from", "6000"} << 2
        << "the run holds samples 1 to 5,000: --from 6000 is outside it\n";
}

// --spectrum-csv: status 0 and a line a bin, or one line saying what is
// wrong and status 2.
void TestSpectrum::the_program()
{
    QFETCH(QString, time_file);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, err);
    QTemporaryDir dir;
    write_logs(dir.path(), 5000);
    if (time_file != "-") {
        QFile file(dir.filePath("data_time.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(time_file.toLatin1());
    }
    const QString csv = dir.filePath("spectrum.tsv");
    const Ran ran = accel_plot(QStringList{"--review", dir.path(), "--spectrum-csv", csv} + options);
    QCOMPARE(ran.err, err);
    QCOMPARE(ran.status, status);
    if (status != 0) {
        QVERIFY(!QFile::exists(csv));
        return;
    }
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(file.readAll()).split('\n');
    QCOMPARE(lines.takeFirst(), QString("frequency_hz\tx\ty\tz"));
    QCOMPARE(lines.takeLast(), QString());
    const int segment = options.contains("--segment") ? options[options.indexOf("--segment") + 1].toInt() : 4096;
    QCOMPARE(lines.size(), segment / 2 + 1);
    // The last bin is half the rate: the time file's 1000 Hz, or the one given.
    QCOMPARE(lines.last().section('\t', 0, 0), QString("500"));
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        QCOMPARE(fields.size(), 4);
        for (const QString& field : fields) {
            bool number = false;
            QVERIFY(field.toDouble(&number) >= 0 && number);
        }
    }
}

void TestSpectrum::a_narrow_peak_is_never_lost_between_columns_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("log_frequency");
    QTest::newRow("32,769 bins in 330 columns") << 65536 << 330 << false;
    QTest::newRow("on a logarithmic axis") << 65536 << 330 << true;
    QTest::newRow("fewer bins than columns") << 256 << 330 << false;
    QTest::newRow("fewer, on a logarithmic axis") << 256 << 330 << true;
}

// Each column shows its bins' largest: a peak of one bin anywhere is in
// the picture at its frequency, and there are never more points than
// columns (nor fewer than bins, where bins are fewer).
void TestSpectrum::a_narrow_peak_is_never_lost_between_columns()
{
    QFETCH(int, segment);
    QFETCH(int, columns);
    QFETCH(bool, log_frequency);
    const double rate = 4000;
    const std::size_t bins = std::size_t(segment / 2 + 1);
    for (std::size_t peak : {std::size_t(1), std::size_t(2), bins / 3, bins / 3 + 1, bins - 2, bins - 1}) {
        std::vector<double> density(bins, 1e-10);
        density[peak] = 1e-4;
        const SpectrumPoints points = spectrum_columns(density, rate, columns, log_frequency);
        QVERIFY(points.hz.size() <= std::size_t(columns));
        if (!log_frequency)
            QVERIFY(points.hz.size() >= std::min(bins, std::size_t(columns) / 2));
        const auto top = std::max_element(points.amplitude.begin(), points.amplitude.end());
        QCOMPARE(*top, 1e-2);
        QCOMPARE(points.hz[std::size_t(top - points.amplitude.begin())], double(peak) * rate / segment);
        QVERIFY(std::is_sorted(points.hz.begin(), points.hz.end()));
    }
}

void TestSpectrum::the_y_axis_only_widens_by_whole_decades()
{
    Decades decades;
    widen_decades(decades, {3e-5, 2e-3, 0.0});
    QVERIFY(decades.set);
    QCOMPARE(decades.low, -5);
    QCOMPARE(decades.high, -2);
    widen_decades(decades, {5e-5, 1e-3});  // inside: no change
    QCOMPARE(decades.low, -5);
    QCOMPARE(decades.high, -2);
    widen_decades(decades, {5e-7, 0.5});
    QCOMPARE(decades.low, -7);
    QCOMPARE(decades.high, 0);
    widen_decades(decades, {1e-30, 1.0});  // rounding's crumbs widen nothing
    QCOMPARE(decades.low, -7);
}

void TestSpectrum::the_live_average_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("given");      // --rate, or 0
    QTest::addColumn<double>("average_s");
    QTest::newRow("4000 Hz measured, 10 s") << 4000.0 << 0.0 << 10.0;
    QTest::newRow("443 Hz measured, 2 s") << 443.0 << 0.0 << 2.0;
    QTest::newRow("a rate given") << 1000.0 << 1000.0 << 5.0;
}

// Live, the density of the last seconds' segments: as Welch's over those
// samples alone, at the rate measured from their arrival (to 0.1 %), and a
// Start begins it afresh.
void TestSpectrum::the_live_average()
{
    QFETCH(double, rate);
    QFETCH(double, given);
    QFETCH(double, average_s);
    const int segment = 256;
    LiveSpectrum live = make_live_spectrum(segment, average_s, given);
    QCOMPARE(live_rate(live), given);
    std::mt19937 random(2);
    std::normal_distribution<double> noise(0, 0.01);
    // Thirty seconds of a steady device read in bursts of about 10 ms, with
    // the arrival times' jitter.
    const long long count = (long long)(rate * 30);
    std::vector<double> values[3];
    double now = 0;
    for (long long n = 0; n < count; ++n) {
        const double due = double(n) * 1000 / rate;
        if (due >= now)
            now = due + 10 + (n % 7);
        const double sample[3] = {noise(random), 0.02 * std::sin(double(n) * 0.3), noise(random) + 1};
        for (int axis = 0; axis < 3; ++axis)
            values[axis].push_back(sample[axis]);
        add_live_sample(live, sample, now);
    }
    QVERIFY2(std::abs(live_rate(live) / rate - 1) <= 1e-3, qPrintable(QString("%1 Hz for %2").arg(live_rate(live)).arg(rate)));
    // The segments kept: those that ended within the average's seconds, to
    // a bucket's width, that is a twentieth of them.
    const long long kept = live.segments;
    const double segments_a_second = rate / (segment / 2);
    QVERIFY2(kept >= (long long)(segments_a_second * average_s) - 1
                 && kept <= (long long)(segments_a_second * average_s * (1 + 1.0 / average_buckets)) + 2,
             qPrintable(QString("%1 segments kept").arg(kept)));
    for (int axis = 0; axis < 3; ++axis) {
        WelchSum sum = make_welch_sum(segment, live_rate(live));
        const std::size_t all = (std::size_t(count) - segment) / (segment / 2) + 1;
        for (std::size_t s = all - std::size_t(kept); s < all; ++s)
            add_segment(sum, values[axis].data() + s * (segment / 2));
        const std::vector<double> expected = mean_density(sum), density = live_density(live, axis);
        QCOMPARE(density.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            QVERIFY2(std::abs(density[k] - expected[k]) <= 1e-9 * expected[k] + 1e-24,
                     qPrintable(QString("axis %1 bin %2: %3 for %4").arg(axis).arg(k).arg(density[k]).arg(expected[k])));
    }
    restart_live_spectrum(live);
    QVERIFY(live_density(live, 0).empty());
    QCOMPARE(live.segments, 0LL);
}

// A grid of a row a bin and a column a segment's middle half: each cell
// is the density of its segment computed alone, and white noise is flat
// within 1 dB over the band and over time.
void TestSpectrum::a_spectrograms_cells_are_its_segments()
{
    QTemporaryDir dir;
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0, 0.01);
    std::vector<double> values[3];
    write_logs(dir.path(), 64 * 128 + 128, [&](int axis, SampleNumber k, const std::string&) {
        const double value = as_logged(noise(random));
        values[axis].push_back(value);
        return std::to_string(k) + "\t" + format_value(value) + "\n";
    });
    SpectrumRequest request;
    request.folder = dir.path().toStdString();
    request.segment = 256;
    request.rate_hz = 4000;
    // Segment s begins at sample 1 + 128 s; its middle half is positions
    // 64 + 128 s to 192 + 128 s: a column each from position 64.
    const int segments = 64;
    const StretchSpectrogram spectrogram = stretch_spectrogram(request, segments, 129, 64, 64 + 128.0 * segments, false);
    QVERIFY(spectrogram.read.ok);
    QCOMPARE(spectrogram.grid.segments, SampleNumber(segments));
    WelchSum welch = make_welch_sum(256, 4000);
    std::vector<double> alone(129);
    const double expected = 2 * 0.01 * 0.01 / 4000;
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<double>& cells = spectrogram.grid.cells[axis];
        for (int c = 0; c < segments; ++c) {
            segment_density(welch, values[axis].data() + 128 * c, alone);
            for (int r = 0; r < 129; ++r)
                QVERIFY2(std::abs(cells[std::size_t(r * segments + c)] - alone[std::size_t(r)]) <= 1e-12 * alone[std::size_t(r)],
                         qPrintable(QString("axis %1 segment %2 bin %3").arg(axis).arg(c).arg(r)));
        }
        for (int part = 0; part < 8; ++part) {
            double over_bins = 0, over_time = 0;
            for (int c = 0; c < segments; ++c)
                for (int r = 1 + part * 16; r < 1 + (part + 1) * 16; ++r)
                    over_bins += cells[std::size_t(r * segments + c)];
            for (int c = part * 8; c < (part + 1) * 8; ++c)
                for (int r = 1; r < 128; ++r)
                    over_time += cells[std::size_t(r * segments + c)];
            QVERIFY2(std::abs(10 * std::log10(over_bins / (segments * 16) / expected)) <= 1,
                     qPrintable(QString("axis %1, band %2").arg(axis).arg(part)));
            QVERIFY2(std::abs(10 * std::log10(over_time / (8 * 127) / expected)) <= 1,
                     qPrintable(QString("axis %1, time %2").arg(axis).arg(part)));
        }
    }
}

// A tone from sample 20,001 to 30,000 of 60,000 lights the cells of its row
// from the column of the first segment holding it to the last, and no
// others; the whole run in 600 columns.
void TestSpectrum::a_tone_lights_its_cells_from_start_to_stop()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 60'000, [](int axis, SampleNumber k, const std::string&) {
        const double tone = k >= 20'001 && k <= 30'000 ? 0.1 * std::sin(2 * pi * 500 * double(k) / 4000) : 0;
        return std::to_string(k) + "\t" + format_value(tone + 0.0001 * std::sin(double(k) * 2.1 + axis)) + "\n";
    });
    SpectrumRequest request;
    request.folder = dir.path().toStdString();
    request.segment = 256;
    request.rate_hz = 4000;
    const int columns = 600, rows = 100;  // 100 samples and 20 Hz each
    const StretchSpectrogram spectrogram = stretch_spectrogram(request, columns, rows, 0, 60'000, false);
    QVERIFY(spectrogram.read.ok);
    const int tone_row = 25;  // 500 to 520 Hz
    const std::vector<double>& cells = spectrogram.grid.cells[0];
    const double lit = 0.1 * 0.1 / 2 / (4000.0 / 256) / 10;  // a tenth of the tone's power in a bin
    for (int c = 0; c < columns; ++c) {
        const double cell = cells[std::size_t(tone_row * columns + c)];
        // Positions 20,000 to 29,999 are the tone's; a segment that holds
        // any of it stands for the columns of its middle half, so within a
        // segment of them the cells may be lit or not.
        const bool clear = c * 100 + 100 <= 20'000 - 256 || c * 100 >= 30'000 + 256;
        if (c * 100 >= 20'000 && c * 100 + 100 <= 30'000)
            QVERIFY2(cell >= lit, qPrintable(QString("column %1: %2").arg(c).arg(cell)));
        if (clear)
            QVERIFY2(cell < lit / 1e4, qPrintable(QString("column %1: %2").arg(c).arg(cell)));
    }
    for (int r = 0; r < rows; ++r)
        if (r != tone_row && r != tone_row - 1)
            QVERIFY2(cells[std::size_t(r * columns + 250)] < lit / 100, qPrintable(QString("row %1").arg(r)));
}

// A tenth of a second of 1 kHz in 100 s, the whole run in 300 columns of
// 1,333 samples each: the largest cell of its row is at its column.
void TestSpectrum::a_short_burst_shows_in_a_long_run()
{
    QTemporaryDir dir;
    const SampleNumber burst = 250'001;
    write_logs(dir.path(), 400'000, [&](int axis, SampleNumber k, const std::string&) {
        const double value = k >= burst && k < burst + 400 ? 0.01 * std::sin(2 * pi * 1000 * double(k) / 4000) : 0;
        return std::to_string(k) + "\t" + format_value(value + 0.001 * std::sin(double(k) * 0.7 + axis)) + "\n";
    });
    SpectrumRequest request;
    request.folder = dir.path().toStdString();
    request.segment = 4096;
    request.rate_hz = 4000;
    const int columns = 300, rows = 200;  // 10 Hz a row
    const StretchSpectrogram spectrogram = stretch_spectrogram(request, columns, rows, 0, 400'000, false);
    QVERIFY(spectrogram.read.ok);
    const std::vector<double>& cells = spectrogram.grid.cells[1];
    const int row = 100;  // 1000 to 1010 Hz
    std::vector<double> in_row(cells.begin() + row * columns, cells.begin() + (row + 1) * columns);
    const int top = int(std::max_element(in_row.begin(), in_row.end()) - in_row.begin());
    const int expected = int((burst + 200) / (400'000.0 / columns));
    QVERIFY2(std::abs(top - expected) <= 1, qPrintable(QString("largest at column %1, the burst's is %2").arg(top).arg(expected)));
    std::sort(in_row.begin(), in_row.end());
    QVERIFY(in_row.back() > 1000 * in_row[std::size_t(columns / 2)]);
}

// A chirp from 100 Hz rising 30 Hz a second for 60 s: in each column the
// brightest row is the one of its frequency then.
void TestSpectrum::a_chirp_is_a_rising_line()
{
    QTemporaryDir dir;
    const double f0 = 100, rise = 30, rate = 4000;
    write_logs(dir.path(), 240'000, [&](int axis, SampleNumber k, const std::string&) {
        const double t = double(k - 1) / rate;
        const double value = 0.05 * std::sin(2 * pi * (f0 * t + rise * t * t / 2) + axis);
        return std::to_string(k) + "\t" + format_value(value) + "\n";
    });
    SpectrumRequest request;
    request.folder = dir.path().toStdString();
    request.segment = 1024;
    request.rate_hz = rate;
    const int columns = 120, rows = 400;  // half a second and 5 Hz each
    const StretchSpectrogram spectrogram = stretch_spectrogram(request, columns, rows, 0, 240'000, false);
    QVERIFY(spectrogram.read.ok);
    for (int axis = 0; axis < 3; ++axis) {
        for (int c = 2; c < columns - 2; ++c) {
            int brightest = 0;
            for (int r = 1; r < rows; ++r)
                if (spectrogram.grid.cells[axis][std::size_t(r * columns + c)]
                    > spectrogram.grid.cells[axis][std::size_t(brightest * columns + c)])
                    brightest = r;
            // The column's samples run from 0.5 c to 0.5 (c + 1) seconds.
            const double from_hz = f0 + rise * 0.5 * c, to_hz = f0 + rise * 0.5 * (c + 1);
            const double hz = (brightest + 0.5) * 5;
            QVERIFY2(hz >= from_hz - 10 && hz <= to_hz + 10,
                     qPrintable(QString("axis %1 column %2: brightest at %3 Hz, the chirp from %4 to %5 Hz")
                                    .arg(axis).arg(c).arg(hz).arg(from_hz).arg(to_hz)));
        }
    }
}

// The whole run's spectrogram kept as its logs are first read, drawn at the
// whole-run zoom, against every segment worked out from the samples into
// the same grid: each cell at least the largest of the segments in its
// column (within the 0.4 % it is kept to) and no more than those in its
// column and its neighbours' (a group may straddle two); the same segments,
// gap and pause broken alike, and the run's largest value.
void TestSpectrum::the_whole_runs_spectrogram_is_its_segments()
{
    QTemporaryDir dir;
    write_run_with_a_gap(dir.path());
    const std::unique_ptr<FirstRead> read = read_first(dir.path(), 256);
    QVERIFY(read->spectrogram.made);
    const KeptSpectrogram& kept = read->spectrogram.kept;
    const int columns = 300, rows = 64;
    SpectrogramGrid drawn = make_spectrogram_grid(columns, rows, 0, 300'000, 4000, 256, false);
    QVERIFY(kept_draws(kept.width, per_column(drawn)));
    draw_kept(kept, drawn);
    SpectrumRequest request;
    request.folder = dir.path().toStdString();
    request.segment = 256;
    request.rate_hz = 4000;
    request.breaks = pause_at;
    const StretchSpectrogram worked = stretch_spectrogram(request, columns, rows, 0, 300'000, false);
    QVERIFY(worked.read.ok);
    QCOMPARE(kept.segments, worked.grid.segments);
    QCOMPARE(drawn.segments, worked.grid.segments);
    QVERIFY(std::abs(kept.largest / 4000 - worked.grid.largest) <= 1e-12 * worked.grid.largest);
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<double>& fine = worked.grid.cells[axis];
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                auto cell = [&](int column) { return fine[std::size_t(r * columns + std::clamp(column, 0, columns - 1))]; };
                const double got = drawn.cells[axis][std::size_t(r * columns + c)];
                const double near = std::max({cell(c - 1), cell(c), cell(c + 1)});
                QVERIFY2(got >= cell(c) * 0.995 && got <= near * 1.005,
                         qPrintable(QString("axis %1 row %2 column %3: %4, its segments' %5, with its neighbours' %6")
                                        .arg(axis).arg(r).arg(c).arg(got).arg(cell(c)).arg(near)));
            }
        }
        // Nothing is drawn in the gap's columns but what the segments
        // about it reach.
        QCOMPARE(drawn.cells[axis][std::size_t(10 * columns + 100)] > 0, fine[std::size_t(10 * columns + 100)] > 0);
    }
    // The burst is the brightest of its row, at its column (or the one
    // before, which a group holding it reaches).
    const int row = 1000 * rows / 2000;
    const std::vector<double>& y = drawn.cells[1];
    const auto top = std::max_element(y.begin() + row * columns, y.begin() + (row + 1) * columns);
    QVERIFY(std::abs(int(top - (y.begin() + row * columns)) - 150) <= 1);
    QVERIFY(*top > 100 * y[std::size_t(row * columns + 50)]);
}

// Groups made one as more are needed than are kept: each still holds, a
// bin, the largest code of the segments that stand for positions in it,
// spans them, and counts each segment once.
void TestSpectrum::kept_groups_hold_the_largest_of_theirs()
{
    const int n = 256, bins = n / 2 + 1;
    KeptSpectrogram kept = make_kept_spectrogram(n, n / 2, 8);
    struct Kept {
        double x0, x1;
        std::vector<double> density[3];
    };
    std::vector<Kept> segments;
    double x = 64;
    for (int s = 0; s < 200; ++s, x += n / 2) {
        if (s == 100)
            x += 10'000;  // a gap
        Kept segment{x, x + n / 2, {}};
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < bins; ++k)
                segment.density[axis].push_back(1e-6 * (1 + (s * 7 + k * 3 + axis) % 101));
        keep_segment(kept, segment.x0, segment.x1, segment.density);
        segments.push_back(segment);
    }
    QVERIFY(kept.group.size() <= 8);
    QCOMPARE(std::accumulate(kept.count.begin(), kept.count.end(), 0LL), 200LL);
    for (std::size_t g = 0; g < kept.group.size(); ++g) {
        const double begin = double(kept.group[g] * kept.width), end = begin + double(kept.width);
        double from = end, to = begin;
        std::vector<std::uint16_t> largest[3];
        for (std::vector<std::uint16_t>& axis : largest)
            axis.assign(std::size_t(bins), 0);
        for (const Kept& segment : segments) {
            if (segment.x1 <= begin || segment.x0 >= end)
                continue;
            from = std::min(from, std::max(segment.x0, begin));
            to = std::max(to, std::min(segment.x1, end));
            for (int axis = 0; axis < 3; ++axis)
                for (int k = 0; k < bins; ++k)
                    largest[axis][std::size_t(k)] = std::max(largest[axis][std::size_t(k)], kept_code(segment.density[axis][std::size_t(k)]));
        }
        QCOMPARE(kept.from[g], from);
        QCOMPARE(kept.to[g], to);
        for (int axis = 0; axis < 3; ++axis)
            QVERIFY(std::equal(largest[axis].begin(), largest[axis].end(), kept.code[axis].begin() + std::ptrdiff_t(g) * bins));
    }
    QVERIFY(std::abs(kept_density(kept_code(3.7e-5)) / 3.7e-5 - 1) < 0.004);
}

// A view too narrow for the kept groups is worked out from the samples,
// read from their place in the logs and from the first of the run's own
// segments that reaches into it: the cells of the whole run's segments,
// to the bit; and from the logs' start where the place found is astray in
// logs just as they were read.
void TestSpectrum::a_zoomed_stretch_has_the_whole_runs_segments()
{
    QTemporaryDir dir;
    write_run_with_a_gap(dir.path());
    const std::unique_ptr<FirstRead> read = read_first(dir.path(), 256);
    SpectrumRequest whole;
    whole.folder = dir.path().toStdString();
    whole.segment = 256;
    whole.rate_hz = 4000;
    whole.breaks = pause_at;
    for (const auto& [lower, upper] : {std::pair(201'000.0, 203'000.0), std::pair(99'700.0, 101'100.0),
                                       std::pair(199'500.0, 200'400.0)}) {
        const StretchSpectrogram all = stretch_spectrogram(whole, 40, 64, lower, upper, false);
        SpectrumRequest zoomed = view_grid_request(whole, read->run, read->shown, lower, upper);
        QVERIFY(zoomed.from > SampleNumber(lower) + 1 - 192 - 128 && zoomed.from <= SampleNumber(lower) + 1 - 192);
        QVERIFY(zoomed.place.number > 1 && zoomed.place.number <= zoomed.from);
        QVERIFY(zoomed.place.offset[0] > 0);
        LogPlace astray = zoomed.place;
        for (long long& offset : astray.offset)
            offset += 3;
        for (const LogPlace& place : {zoomed.place, astray}) {
            zoomed.place = place;
            const StretchSpectrogram part = stretch_spectrogram(zoomed, 40, 64, lower, upper, false);
            QVERIFY(part.read.ok);
            QVERIFY(part.read.samples < 3000);
            QVERIFY(all.grid.segments > 0);
            QCOMPARE(part.grid.segments, all.grid.segments);
            for (int axis = 0; axis < 3; ++axis)
                QVERIFY2(part.grid.cells[axis] == all.grid.cells[axis], qPrintable(QString("from %1, axis %2").arg(lower).arg(axis)));
        }
    }
}

// The cells of a short stretch as --spectrogram-csv writes them, against
// SciPy's spectrogram of the same samples: within a relative 1e-6.
void TestSpectrum::a_run_against_scipys_spectrogram()
{
    static const QString python = python_with_scipy();
    if (python.isEmpty())
        QSKIP("no Python with SciPy here (scripts/setup --test installs python3-scipy): not compared");
    QTemporaryDir dir;
    write_logs(dir.path(), 20'000);
    const QString tsv = dir.filePath("cells.tsv");
    const Ran ran = accel_plot({"--review", dir.path(), "--rate", "4000", "--segment", "256", "--from", "1001", "--to",
                                "9000", "--spectrogram-csv", tsv});
    QCOMPARE(ran.err, QString());
    QCOMPARE(ran.status, 0);
    const char* script = R"(
import sys, numpy, scipy.signal
folder, tsv = sys.argv[1], sys.argv[2]
with open(tsv) as f:
    head = f.readline().rstrip('\n').split('\t')
    rows = [line.rstrip('\n').split('\t') for line in f]
assert head[:2] == ['first_sample', 'axis'], head[:2]
compared, worst = 0, 0.0
for axis, name in enumerate('xyz'):
    x = numpy.loadtxt(folder + '/data_' + name + '.txt', delimiter='\t')[1000:9000, 1]
    f, t, s = scipy.signal.spectrogram(x, 4000, window='hann', nperseg=256, noverlap=128, detrend='constant',
                                       scaling='density')
    assert numpy.array_equal(numpy.array(head[2:], dtype=float), f), 'frequencies differ'
    mine = [r for r in rows if r[1] == name]
    assert len(mine) == s.shape[1], (len(mine), s.shape)
    for i, r in enumerate(mine):
        assert int(r[0]) == 1001 + 128 * i, r[0]
        ours = numpy.array(r[2:], dtype=float)
        big = s[:, i] > 1e-20
        compared += int(big.sum())
        worst = max(worst, float(numpy.max(numpy.abs(ours[big] - s[big, i]) / s[big, i])))
print(compared, worst)
)";
    QProcess scipy;
    scipy.start(python, {"-c", script, dir.path(), tsv});
    QVERIFY(scipy.waitForFinished(120000));
    QCOMPARE(QString::fromLocal8Bit(scipy.readAllStandardError()), QString());
    const QStringList figures = QString::fromLatin1(scipy.readAllStandardOutput()).split(' ');
    QCOMPARE(figures.size(), 2);
    QVERIFY2(figures[0].toInt() >= 3 * 61 * 100, qPrintable("cells compared: " + figures[0]));
    QVERIFY2(figures[1].toDouble() <= 1e-6, qPrintable("largest relative difference: " + figures[1]));
}

void TestSpectrum::the_spectrogram_csv_refuses_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("err");
    QTest::newRow("more than 10,000 segments") << QStringList{"--segment", "256"}
        << "samples 1 to 1,500,000 hold up to 11,717 segments of 256: --spectrogram-csv writes at most 10,000 (give a"
           " shorter stretch or a longer --segment)\n";
    QTest::newRow("shorter than a segment") << QStringList{"--from", "10", "--to", "100"}
        << "samples 10 to 100 are 91 samples: a spectrum needs a segment of 4,096 consecutive samples (give a longer"
           " stretch or a smaller --segment)\n";
    QTest::newRow("no rate") << QStringList{"--no-rate"}
        << "--spectrogram-csv needs the run's rate: it has no data_time.txt (give --rate HZ)\n";
}

void TestSpectrum::the_spectrogram_csv_refuses()
{
    QFETCH(QStringList, options);
    QFETCH(QString, err);
    QTemporaryDir dir;
    write_logs(dir.path(), 1'500'000, [](int, SampleNumber k, const std::string&) { return std::to_string(k) + "\t0\n"; });
    const QString tsv = dir.filePath("cells.tsv");
    QStringList arguments{"--review", dir.path(), "--spectrogram-csv", tsv};
    if (!options.removeAll("--no-rate"))
        arguments << "--rate" << "4000";
    const Ran ran = accel_plot(arguments + options);
    QCOMPARE(ran.err, err);
    QCOMPARE(ran.status, 2);
    QVERIFY(!QFile::exists(tsv));
}

// Its segments are counted over the samples the run holds, not over the
// numbers a gap spans: two pieces of 5,000 samples ten million apart hold
// 76 segments of 256, written, not refused as 78,000.
void TestSpectrum::the_spectrogram_csv_counts_the_samples_there()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 10'000, [](int, SampleNumber k, const std::string&) {
        return std::to_string(k <= 5000 ? k : k + 9'995'000) + "\t" + std::to_string(std::sin(double(k))) + "\n";
    });
    const QString tsv = dir.filePath("cells.tsv");
    const Ran ran = accel_plot({"--review", dir.path(), "--spectrogram-csv", tsv, "--rate", "4000", "--segment", "256"});
    QCOMPARE(ran.err, QString("samples 5001 to 10000000 are in none of the logs: a gap, drawn as a break\n"));
    QCOMPARE(ran.status, 0);
    QFile cells(tsv);
    QVERIFY(cells.open(QIODevice::ReadOnly));
    QCOMPARE(cells.readAll().count('\n'), 1 + 76 * 3);
}

// A value beyond about 1e154 g squares past the largest double: its
// segments are left out of the spectrum and said, the rest averaged, and
// no density is infinite.
void TestSpectrum::values_too_large_to_square()
{
    QTemporaryDir dir;
    write_logs(dir.path(), 2000, [](int axis, SampleNumber k, const std::string&) {
        return std::to_string(k) + "\t" + (axis == 0 && k == 1000 ? std::string("1e300") : std::to_string(std::sin(double(k))))
            + "\n";
    });
    const QString csv = dir.filePath("spectrum.csv");
    const Ran ran = accel_plot({"--review", dir.path(), "--spectrum-csv", csv, "--rate", "4000", "--segment", "256"});
    QCOMPARE(ran.err, QString("2 segments left out of the spectrum: values too large to square (beyond about 1e154 g)\n"));
    QCOMPARE(ran.status, 0);
    QFile spectrum(csv);
    QVERIFY(spectrum.open(QIODevice::ReadOnly));
    const QByteArray text = spectrum.readAll();
    QVERIFY(!text.contains("inf") && !text.contains("nan"));
    QCOMPARE(text.count('\n'), 1 + 129);
}

// Live likewise: the segments holding 1e300 are left out of the average
// (one would make every bin infinite), and the status says so.
void TestSpectrum::live_values_too_large_to_square()
{
    LiveSpectrum live = make_live_spectrum(256, 1000, 4000);
    for (int k = 1; k <= 2000; ++k) {
        const double sample[3] = {k == 1000 ? 1e300 : std::sin(double(k)), 0.5, 1.0};
        add_live_sample(live, sample, k * 0.25);
    }
    QCOMPARE(live.too_large, 2LL);
    QCOMPARE(live.segments, 12LL);
    for (int axis = 0; axis < 3; ++axis)
        for (double d : live_density(live, axis))
            QVERIFY(std::isfinite(d));
    const QString text = QString::fromStdString(live_spectrum_text(live, false));
    QVERIFY2(text.contains("2 segments left out: values too large to square (beyond about 1e154 g)"), qPrintable(text));
}

// Each segment fills the columns of the time its new samples took: at 4000
// Hz with segments of 4096 (one each 512 ms) across 400 columns of 10 s
// (25 ms each), every column is filled after 12 s, where one column in
// twenty was before; a pause of 3 s stays blank, the segment after it
// filling its own 512 ms.
void TestSpectrum::the_live_grid_fills_each_segments_time()
{
    LiveGrid grid = make_live_grid(400, 50, 10, 4096, false);
    std::vector<double> density[3];
    for (std::vector<double>& axis : density)
        axis.assign(2049, 1e-6);
    auto filled = [&](int column) {
        const SpectrogramGrid picture = live_grid_picture(grid, 4000);
        return picture.cells[0][std::size_t(column)] > 0;  // row 0
    };
    double now = 0;
    for (now = 512; now <= 12'000; now += 512)
        add_to_live_grid(grid, density, now);
    for (int c = 0; c < 400; ++c)
        QVERIFY2(filled(c), qPrintable(QString("column %1").arg(c)));
    // 11,776 ms was the last; the next comes 3 s late and another after it.
    add_to_live_grid(grid, density, 11'776 + 3'512);
    add_to_live_grid(grid, density, 11'776 + 4'024);
    // The newest column holds 15,800 ms; each column 25 ms before the one
    // to its right.
    auto column_of = [](double ms) { return 399 - int((15'800 - ms) / 25); };
    QVERIFY(filled(column_of(11'770)));
    for (double ms : {11'800.0, 13'000.0, 14'700.0})
        QVERIFY2(!filled(column_of(ms)), qPrintable(QString("%1 ms").arg(ms)));
    for (double ms : {14'800.0, 15'300.0, 15'800.0})
        QVERIFY2(filled(column_of(ms)), qPrintable(QString("%1 ms").arg(ms)));
}

void TestSpectrum::peaks_that_are_there_data()
{
    // Tones as bins (of 4096 at 4000 Hz) and amplitudes in g; each is to be
    // found, with its RMS within 1 % unless marked near an end.
    QTest::addColumn<QList<double>>("bins");
    QTest::addColumn<QList<double>>("amplitudes");
    QTest::addColumn<QList<bool>>("approximate");
    QTest::newRow("at bin 1") << QList<double>{1} << QList<double>{1} << QList<bool>{true};
    QTest::newRow("at the top bin, 2047.9 of 2048") << QList<double>{2047.9} << QList<double>{1} << QList<bool>{true};
    // Two bins apart, each tone's lobe reaches the other's top, and their
    // powers in the bin between add as their phases have it: both found,
    // their figures marked near.
    QTest::newRow("two bins apart, on bins") << QList<double>{1000, 1002} << QList<double>{0.5, 0.3}
                                             << QList<bool>{true, true};
    QTest::newRow("two bins apart, between bins") << QList<double>{1000.3, 1002.3} << QList<double>{0.5, 0.3}
                                                  << QList<bool>{true, true};
    QTest::newRow("three bins apart, on bins") << QList<double>{1000, 1003} << QList<double>{0.5, 0.3}
                                               << QList<bool>{false, false};
    QTest::newRow("three bins apart, between bins") << QList<double>{1000.3, 1003.3} << QList<double>{0.5, 0.3}
                                                    << QList<bool>{false, false};
    QTest::newRow("one a tenth of another") << QList<double>{500.5, 700.25} << QList<double>{0.2, 0.02}
                                            << QList<bool>{false, false};
    QTest::newRow("white noise alone") << QList<double>{} << QList<double>{} << QList<bool>{};
}

// A minute at 4000 Hz with noise of 1 mg: every tone found where it is,
// measured alone however near another, the end bins among them, and no
// peak in the noise (it used to list three at the floor).
void TestSpectrum::peaks_that_are_there()
{
    QFETCH(QList<double>, bins);
    QFETCH(QList<double>, amplitudes);
    QFETCH(QList<bool>, approximate);
    const double rate = 4000;
    const int segment = 4096;
    const double width = rate / segment;
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 0.001);
    std::vector<double> values(std::size_t(rate) * 60);
    for (std::size_t n = 0; n < values.size(); ++n) {
        values[n] = noise(random);
        for (int t = 0; t < bins.size(); ++t)
            values[n] += amplitudes[t] * std::sin(2 * pi * bins[t] * width * double(n) / rate + 0.7 * t);
    }
    const std::vector<double> density = welch_density(values, rate, segment);
    const long long segments = (long long)(values.size() - segment) / (segment / 2) + 1;
    const std::vector<Peak> peaks = largest_peaks(density, width, 3, 0, density.size() - 1, segments);
    QCOMPARE(int(peaks.size()), int(bins.size()));
    for (int t = 0; t < bins.size(); ++t) {
        const auto found = std::find_if(peaks.begin(), peaks.end(), [&](const Peak& peak) {
            return std::abs(peak.hz / width - bins[t]) <= 0.5;
        });
        QVERIFY2(found != peaks.end(), qPrintable(QString("the tone at bin %1").arg(bins[t])));
        QCOMPARE(found->approximate, approximate[t]);
        const double rms = amplitudes[t] / std::sqrt(2.0);
        if (!approximate[t])
            QVERIFY2(std::abs(found->rms_g / rms - 1) <= 0.01,
                     qPrintable(QString("bin %1: %2 g RMS for %3").arg(bins[t]).arg(found->rms_g).arg(rms)));
    }
}

// The spectrum's pointer reads the bin under it and the nearest peak; the
// spectrogram's the cell under it, its samples, its rows' frequencies and
// its density, at known cells.
void TestSpectrum::the_pointer_reads_a_spectrum_and_a_spectrogram()
{
    const double rate = 4000, width = rate / 4096;
    std::vector<double> values(4096 * 20);
    for (std::size_t n = 0; n < values.size(); ++n)
        values[n] = 0.1 * std::sin(2 * pi * 100 * width * double(n) / rate) + 1e-4 * std::sin(double(n) * 1.7);
    const std::vector<double> density = welch_density(values, rate, 4096);
    const QString reading = QString::fromStdString(spectrum_reading_text(density, width, 39, 1, 100.2 * width));
    char expected[200];
    std::snprintf(expected, sizeof expected, "Y at %s: %.3g g\u00b2/Hz (%s/\u221aHz); nearest peak %s, %s",
                  frequency_text(100 * width, width).c_str(), density[100], amplitude_text(std::sqrt(density[100])).c_str(),
                  frequency_text(100 * width, width).c_str(), amplitude_text(0.1 / std::sqrt(2.0)).c_str());
    QCOMPARE(reading, QString::fromUtf8(expected));

    // Ten columns of 1,024 samples and four rows of 500 Hz; one segment's
    // density of 1e-6 g²/Hz over its bins of the second row, standing for
    // the samples of the second column.
    SpectrogramGrid grid = make_spectrogram_grid(10, 4, 0, 10'240, rate, 256, false);
    std::vector<double> cells[3];
    for (std::vector<double>& axis : cells)
        axis.assign(129, 0.0);
    for (int k = 33; k < 64; ++k)
        cells[2][std::size_t(k)] = 1e-6;
    QVERIFY(add_to_grid(grid, 1024, 2047, cells));
    const std::string low = frequency_text(row_hz(1, 4, rate, 256, false), rate / 256);
    const std::string high = frequency_text(row_hz(2, 4, rate, 256, false), rate / 256);
    QCOMPARE(QString::fromStdString(spectrogram_reading_text(grid, 2, 1500, 1.5)),
             QString::fromStdString("Z, samples 1025 to 2048, " + low + " to " + high + ": ")
                 + QString::fromUtf8("-60.0 dB re 1 g\u00b2/Hz (1e-06 g\u00b2/Hz)"));
    QCOMPARE(QString::fromStdString(spectrogram_reading_text(grid, 2, 5000, 1.5)),
             QString::fromStdString("Z, samples 4097 to 5120, " + low + " to " + high + ": no segment here"));
    QCOMPARE(spectrogram_reading_text(grid, 2, 20'000, 1.5), std::string());
}

QTEST_GUILESS_MAIN(TestSpectrum)
void TestSpectrum::how_strong_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<double>("velocity_mm_s");  // the analytic figure, or 0
    QTest::addColumn<double>("within");         // relative
    const double pi = std::acos(-1.0);
    // 0.1 g at 50 Hz: 0.1 g0 / (2π 50) / √2 m/s; 50 Hz falls between bins.
    const double tone = 0.1 * standard_gravity / (2 * pi * 50) / std::sqrt(2.0) * 1000;
    QTest::newRow("a 50 Hz sine of 0.1 g") << "tone" << tone << 0.005;
    QTest::newRow("one tone in the band and one above it") << "two tones" << tone << 0.005;
    // White noise of σ g at 4000 Hz: a one-sided density 2σ²/4000 g²/Hz,
    // its velocity's power ∫ G g0² / (2πf)² df from 10 to 1000 Hz.
    const double sigma = 0.01, density = 2 * sigma * sigma / 4000;
    const double noise = std::sqrt(density * standard_gravity * standard_gravity / (4 * pi * pi) * (1.0 / 10 - 1.0 / 1000)) * 1000;
    QTest::newRow("white noise") << "noise" << noise << 0.03;
    QTest::newRow("a 5 g half-sine knock in noise") << "knock" << 0.0 << 0.0;
}

// The figures of a stretch, for signals made here: the band's sums over
// SciPy's welch and the samples' figures by NumPy, to 1e-9 relative, and
// the velocity against its analytic value where it has one.
void TestSpectrum::how_strong()
{
    QFETCH(QString, signal);
    QFETCH(double, velocity_mm_s);
    QFETCH(double, within);
    const double rate = 4000, pi = std::acos(-1.0);
    const int segment = 4096;
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, signal == "noise" ? 0.01 : 0.001);
    std::vector<double> values(std::size_t(rate) * 60);
    for (std::size_t n = 0; n < values.size(); ++n) {
        const double t = double(n) / rate;
        double v = noise(random);
        if (signal == "tone" || signal == "two tones")
            v += 0.1 * std::sin(2 * pi * 50 * t + 0.3);
        if (signal == "two tones")
            v += 0.5 * std::sin(2 * pi * 1500 * t);
        // Half a sine of 5 ms, 5 g at its top, at 30 s.
        if (signal == "knock" && t >= 30 && t < 30.005)
            v += 5 * std::sin(pi * (t - 30) / 0.005);
        values[n] = v;
    }
    bool clipped = true;
    const Band band = band_within(Band(), rate, clipped);
    QVERIFY(!clipped);
    const BandFigures figures = band_figures(welch_density(values, rate, segment), rate / segment, band);
    SampleMoments moments;
    for (std::size_t n = 0; n < values.size(); ++n)
        add_value(moments, values[n], SampleNumber(n) + 1);
    const SampleFigures samples = sample_figures(moments);
    if (velocity_mm_s > 0)
        QVERIFY2(std::abs(figures.velocity_rms_mm_s / velocity_mm_s - 1) <= within,
                 qPrintable(QString("%1 mm/s for %2").arg(figures.velocity_rms_mm_s).arg(velocity_mm_s)));
    if (signal == "two tones")  // the tone above the band left out
        QVERIFY(std::abs(figures.accel_rms_g / (0.1 / std::sqrt(2.0)) - 1) <= 0.01);
    if (signal == "knock") {
        QVERIFY(std::abs(samples.peak_g - 5) < 0.01);
        QCOMPARE(samples.peak_at, SampleNumber(30 * 4000 + 10 + 1));  // its top, 2.5 ms in
    }

    static const QString python = python_with_scipy();
    if (python.isEmpty())
        QSKIP("no Python with SciPy here (scripts/setup --test installs python3-scipy): not compared");
    QTemporaryDir dir;
    QFile file(dir.filePath("values.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::string text;
    char number[40];
    for (double v : values) {
        std::snprintf(number, sizeof number, "%.17g\n", v);
        text += number;
    }
    file.write(text.data(), qint64(text.size()));
    file.close();
    const char* script = R"(
import sys, numpy, scipy.signal
x = numpy.loadtxt(sys.argv[1])
fs, n, lo, hi = float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
f, p = scipy.signal.welch(x, fs, window='hann', nperseg=n, noverlap=n // 2, detrend='constant', scaling='density')
df = f[1] - f[0]
band = (f >= lo) & (f <= hi) & (f > 0)
w2 = (2 * numpy.pi * f[band]) ** 2
g0 = 9.80665
d = x - x.mean()
peak = int(numpy.argmax(numpy.abs(d)))
rms = numpy.sqrt(numpy.mean(d ** 2))
print(repr(numpy.sqrt(numpy.sum(p[band]) * df)), repr(numpy.sqrt(numpy.sum(p[band] / w2) * df) * g0 * 1e3),
      repr(numpy.sqrt(numpy.sum(p[band] / w2 ** 2) * df) * g0 * 1e6), repr(d[peak]), peak + 1, repr(rms),
      repr(abs(d[peak]) / rms), repr(numpy.mean(d ** 4) / numpy.mean(d ** 2) ** 2), int(band.sum()))
)";
    QProcess scipy;
    scipy.start(python, {"-c", script, file.fileName(), QString::number(rate), QString::number(segment),
                         QString::number(band.low_hz), QString::number(band.high_hz)});
    QVERIFY(scipy.waitForFinished(120000));
    QCOMPARE(QString::fromLocal8Bit(scipy.readAllStandardError()), QString());
    const QStringList theirs = QString::fromLatin1(scipy.readAllStandardOutput()).trimmed().split(' ');
    QCOMPARE(theirs.size(), 9);
    const double ours[] = {figures.accel_rms_g, figures.velocity_rms_mm_s, figures.displacement_rms_um, samples.peak_g,
                           double(samples.peak_at), samples.rms_g, samples.crest, samples.kurtosis, double(figures.bins)};
    const char* names[] = {"acceleration RMS", "velocity RMS", "displacement RMS", "peak", "peak's sample", "RMS",
                           "crest factor", "kurtosis", "bins"};
    for (int i = 0; i < 9; ++i) {
        const double their = theirs[i].toDouble();
        QVERIFY2(std::abs(ours[i] - their) <= 1e-9 * std::abs(their),
                 qPrintable(QString("%1: %2 against %3").arg(names[i]).arg(ours[i], 0, 'g', 17).arg(theirs[i])));
    }
}

void TestSpectrum::the_zones_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<double>("velocity_mm_s");
    QTest::addColumn<QString>("zone");
    QTest::newRow("still") << "group1-rigid" << 0.0 << "A";
    QTest::newRow("below A/B") << "group1-rigid" << 2.2999 << "A";
    QTest::newRow("on A/B") << "group1-rigid" << 2.3 << "B";
    QTest::newRow("on B/C") << "group1-rigid" << 4.5 << "C";
    QTest::newRow("on C/D") << "group1-rigid" << 7.1 << "D";
    QTest::newRow("group 1 flexible, on B/C") << "group1-flexible" << 7.1 << "C";
    QTest::newRow("group 1 flexible, on C/D") << "group1-flexible" << 11.0 << "D";
    QTest::newRow("group 2 rigid, on A/B") << "group2-rigid" << 1.4 << "B";
    QTest::newRow("group 2 rigid, above C/D") << "group2-rigid" << 4.6 << "D";
    QTest::newRow("group 2 flexible, below B/C") << "group2-flexible" << 4.49 << "B";
    QTest::newRow("no such class") << "group3" << 1.0 << "";
}

// A velocity's zone by the machine's class: a value on a boundary lies in
// the higher zone.
void TestSpectrum::the_zones()
{
    QFETCH(QString, machine);
    QFETCH(double, velocity_mm_s);
    QFETCH(QString, zone);
    const MachineClass* named = machine_class_named(machine.toStdString());
    QCOMPARE(named != nullptr, !zone.isEmpty());
    if (named)
        QCOMPARE(QString(QChar(zone_of(*named, velocity_mm_s))), zone);
}

void TestSpectrum::the_band_and_the_zone_in_the_text_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("said");  // of X, a 50 Hz sine of 0.1 g
    QTest::newRow("the default band") << 4000.0 << 10.0 << 1000.0 << "" << "; 10-1000 Hz: 70.7 mg, 2.21 mm/s; peaks:";
    QTest::newRow("zone A of group 1, rigid") << 4000.0 << 10.0 << 1000.0 << "group1-rigid"
                                              << "; 10-1000 Hz: 70.7 mg, 2.21 mm/s zone A; peaks:";
    QTest::newRow("zone B of group 2, rigid") << 4000.0 << 10.0 << 1000.0 << "group2-rigid"
                                              << "; 10-1000 Hz: 70.7 mg, 2.21 mm/s zone B; peaks:";
    // The tone below the band: only the noise of 1 mg is in it, a quarter
    // of its power.
    QTest::newRow("a band above the tone") << 4000.0 << 100.0 << 600.0 << ""
                                           << "; 100-600 Hz: 502 \u00b5g, 0.00322 mm/s; peaks:";
    QTest::newRow("the top held to a quarter of the rate") << 1000.0 << 10.0 << 1000.0 << ""
                                                           << "; 10-250 Hz: 70.7 mg, 2.21 mm/s; peaks:";
    QTest::newRow("a band above a quarter of the rate") << 1000.0 << 300.0 << 400.0 << ""
                                                        << "; 300-400 Hz: above a quarter of the rate; peaks:";
}

// The spectrum view's text quotes each axis's acceleration and velocity RMS
// over the band asked for, held to a quarter of the rate, and the zone of
// the machine's class.
void TestSpectrum::the_band_and_the_zone_in_the_text()
{
    QFETCH(double, rate);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QString, machine);
    QFETCH(QString, said);
    const double pi = std::acos(-1.0);
    std::mt19937 random(2);
    std::normal_distribution<double> noise(0, 0.001);
    std::vector<double> density[3];
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<double> values(std::size_t(rate) * 30);
        for (std::size_t n = 0; n < values.size(); ++n)
            values[n] = noise(random) + (axis == 0 ? 0.1 * std::sin(2 * pi * 50 * double(n) / rate) : 0);
        density[axis] = welch_density(values, rate, 1024);
    }
    const QString text = QString::fromStdString(spectrum_figures_text(
        density, rate, 1024, 10, false, Band{low, high}, machine_class_named(machine.toStdString())));
    const QString x_line = text.section('\n', 0, 0);
    QVERIFY2(x_line.startsWith("X RMS ") && x_line.contains(said), qPrintable(text));
}

// --trend-csv of a run whose vibration doubles at half-time, in intervals
// of 2 s: each interval's figures equal SciPy's welch over its samples
// (segments wholly in it) and NumPy's moments, to 1e-9 relative, with the
// zones of the class given; the step shows at its interval.
void TestSpectrum::the_trend_against_scipy()
{
    QTemporaryDir dir;
    const double pi = std::acos(-1.0);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.002);
    write_logs(dir.path(), 60'000, [&](int axis, SampleNumber k, const std::string&) {
        const double t = double(k - 1) / 4000;
        const double amplitude = (k > 30'000 ? 0.2 : 0.1) * (axis + 1) / 3.0;
        return std::to_string(k) + "\t" + format_value(amplitude * std::sin(2 * pi * 80 * t) + noise(random)) + "\n";
    });
    const QString csv = dir.filePath("trend.csv");
    const Ran ran = accel_plot({"--review", dir.path(), "--rate", "4000", "--trend-csv", csv, "--interval", "2",
                                "--segment", "1024", "--machine", "group1-rigid"});
    QCOMPARE(ran.err, QString());
    QCOMPARE(ran.status, 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 8);  // seven intervals of 2 s and the last half
    QVERIFY(lines[0].startsWith("start_s,samples,x_accel_rms_g,x_velocity_rms_mm_s,x_displacement_rms_um,x_peak_g,"
                                "x_crest,x_kurtosis,x_zone,y_accel_rms_g"));
    // The step at 7.5 s, in the interval from 6 s: X's velocity at 80 Hz,
    // of 0.1/3 g then 0.2/3 g, is 0.46 then 0.92 mm/s; Z's, three times
    // X's, 1.38 then 2.76 mm/s, crosses from zone A to zone B.
    QCOMPARE(lines[3].section(',', 0, 1), QString("4,8000"));
    QCOMPARE(lines[3].section(',', 22, 22), QString("A"));
    QCOMPARE(lines[5].section(',', 22, 22), QString("B"));
    const double x_before = lines[3].section(',', 3, 3).toDouble(), x_after = lines[5].section(',', 3, 3).toDouble();
    QVERIFY2(std::abs(x_after / x_before - 2) < 0.02, qPrintable(QString("%1 then %2 mm/s").arg(x_before).arg(x_after)));

    static const QString python = python_with_scipy();
    if (python.isEmpty())
        QSKIP("no Python with SciPy here (scripts/setup --test installs python3-scipy): not compared");
    const char* script = R"(
import sys, numpy, scipy.signal
folder, csv = sys.argv[1], sys.argv[2]
fs, n, every, lo, hi, g0 = 4000.0, 1024, 8000, 10.0, 1000.0, 9.80665
rows = [line.split(',') for line in open(csv).read().split('\n')[1:] if line]
logs = [numpy.loadtxt(folder + '/data_' + a + '.txt', delimiter='\t')[:, 1] for a in 'xyz']
worst, compared = 0.0, 0
def zone(v):
    return 'A' if v < 2.3 else 'B' if v < 4.5 else 'C' if v < 7.1 else 'D'
for i, row in enumerate(rows):
    assert float(row[0]) == i * 2.0 and int(row[1]) == len(logs[0][i * every:(i + 1) * every]), row[:2]
    for a in range(3):
        x = logs[a][i * every:(i + 1) * every]
        f, p = scipy.signal.welch(x, fs, window='hann', nperseg=n, noverlap=n // 2, detrend='constant')
        band = (f >= lo) & (f <= hi) & (f > 0)
        w2 = (2 * numpy.pi * f[band]) ** 2
        df = f[1] - f[0]
        d = x - x.mean()
        k = int(numpy.argmax(numpy.abs(d)))
        rms = numpy.sqrt(numpy.mean(d ** 2))
        vel = numpy.sqrt(numpy.sum(p[band] / w2) * df) * g0 * 1e3
        theirs = [numpy.sqrt(numpy.sum(p[band]) * df), vel, numpy.sqrt(numpy.sum(p[band] / w2 ** 2) * df) * g0 * 1e6,
                  d[k], abs(d[k]) / rms, numpy.mean(d ** 4) / numpy.mean(d ** 2) ** 2]
        ours = row[2 + 7 * a: 2 + 7 * a + 7]
        assert ours[6] == zone(vel), (i, a, ours[6], vel)
        for o, t in zip(ours[:6], theirs):
            worst = max(worst, abs(float(o) - t) / abs(t))
            compared += 1
print(compared, worst)
)";
    QProcess scipy;
    scipy.start(python, {"-c", script, dir.path(), csv});
    QVERIFY(scipy.waitForFinished(120000));
    QCOMPARE(QString::fromLocal8Bit(scipy.readAllStandardError()), QString());
    const QStringList figures = QString::fromLatin1(scipy.readAllStandardOutput()).trimmed().split(' ');
    QCOMPARE(figures.size(), 2);
    QCOMPARE(figures[0].toInt(), 8 * 3 * 6);
    QVERIFY2(figures[1].toDouble() <= 1e-9, qPrintable("largest relative difference: " + figures[1]));
}

void TestSpectrum::the_trend_csv_refuses_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("err");
    QTest::newRow("an interval shorter than a segment") << QStringList{"--rate", "4000", "--interval", "1"}
        << "--interval 1: an interval holds 4000 samples at 4000 Hz, fewer than a segment of 4096 (give a longer"
           " --interval or a smaller --segment)\n";
    QTest::newRow("a band above a quarter of the rate") << QStringList{"--rate", "4000", "--interval", "2", "--band", "1000-1500"}
        << "--band 1000-1500: its bottom is not below a quarter of the rate, 1000 Hz\n";
    QTest::newRow("no rate") << QStringList{} << "--trend-csv needs the run's rate: it has no data_time.txt (give --rate HZ)\n";
    QTest::newRow("an unknown machine") << QStringList{"--rate", "4000", "--machine", "pump"}
        << "accel-plot: --machine pump: a class is group1-rigid, group1-flexible, group2-rigid or group2-flexible"
           " (accel-plot --help lists the options)\n";
}

// What --trend-csv cannot do is one line and status 2, and no file.
void TestSpectrum::the_trend_csv_refuses()
{
    QFETCH(QStringList, options);
    QFETCH(QString, err);
    QTemporaryDir dir;
    write_logs(dir.path(), 20'000);
    const QString csv = dir.filePath("trend.csv");
    const Ran ran = accel_plot(QStringList{"--review", dir.path(), "--trend-csv", csv} + options);
    QCOMPARE(ran.err, err);
    QCOMPARE(ran.status, 2);
    QVERIFY(!QFile::exists(csv));
}

#include "tst_spectrum.moc"
