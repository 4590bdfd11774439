#include "main/options.h"

#include "analysis/welch.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cmath>

namespace {

// The option given that writes a file or prints with no window, if any.
const char* writes_alone(const Options& options)
{
    return options.info                     ? "--info"
           : !options.csv.empty()          ? "--csv"
           : !options.spectrum_csv.empty() ? "--spectrum-csv"
           : !options.spectrogram_csv.empty() ? "--spectrogram-csv"
                                              : nullptr;
}

}

Options read_options(const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Watch and record a three-axis accelerometer on a serial line, live.\n"
        "Asks for the serial port and its baud rate unless given below, then shows\n"
        "the X, Y and Z readings in three plots and records every reading in\n"
        "data_x.txt, data_y.txt and data_z.txt in the working directory.");
    const QCommandLineOption port({"p", "port"}, "The serial port, e.g. /dev/ttyUSB0; skips the first question.", "PORT");
    const QCommandLineOption baud({"b", "baud"}, "The baud rate, e.g. 115200; skips the second question.", "RATE");
    const QCommandLineOption range({"y", "y-range"},
                                   "The plots' y range, -G to G g (default 2; 10, 20 or 40 for the sensor's own"
                                   " ranges).", "G");
    const QCommandLineOption page({"n", "page"},
                                  "Samples per page of the plots (default 100, from 10 to 10000000). A longer"
                                  " page shows a longer span, every reading in it: --page 4000 shows a second"
                                  " a page from a device that sends 4000 lines a second.", "N");
    const QCommandLineOption review("review",
                                    "Shows the run recorded in DIR (default: the working directory) from its"
                                    " logs: no port, nothing written. The mouse wheel zooms, dragging moves, Home"
                                    " shows the whole run.");
    const QCommandLineOption from("from", "With --review: the first sample shown.", "A");
    const QCommandLineOption to("to", "With --review: the last sample shown.", "B");
    const QCommandLineOption png("png",
                                 "With --review: writes the window's picture to FILE (PNG) and ends, without"
                                 " waiting for a person.",
                                 "FILE");
    const QCommandLineOption no_cache("no-cache",
                                      "With --review: reads the logs as the first time, without the summary kept"
                                      " of them in the cache folder, and keeps none.");
    const QCommandLineOption info("info",
                                  "With --review: prints what the run was (its samples, its start, end and"
                                  " duration, the measured rate, its pauses and gaps) and ends, without a window.");
    const QCommandLineOption csv("csv",
                                 "With --review: writes the samples from --from to --to (or --from-time to"
                                 " --to-time; default the whole run) to FILE as sample,time_s,x,y,z and ends,"
                                 " without a window.",
                                 "FILE");
    const QCommandLineOption from_time("from-time",
                                       "With --review --csv: the first sample at or after S seconds from the run's"
                                       " first.", "S");
    const QCommandLineOption to_time("to-time", "With --review --csv: the last sample at or before S seconds.", "S");
    const QCommandLineOption rate("rate",
                                  "The device's rate in samples a second (0.1 to 100000), its output data rate:"
                                  " live, for the spectrum in place of the rate measured from the samples'"
                                  " arrival; with --review, for the times of a run without a data_time.txt, or"
                                  " in place of the one it measured.",
                                  "HZ");
    const QCommandLineOption average("average",
                                     "Live: the spectrum view averages the segments of the last S seconds (1 to"
                                     " 3600, default 10).",
                                     "S");
    const QCommandLineOption spectrum_csv("spectrum-csv",
                                          "With --review: writes the spectral density of each axis over the samples"
                                          " from --from to --to (default the whole run) to FILE, a line a frequency:"
                                          " frequency_hz, then x, y and z in g²/Hz, tab-separated, and ends,"
                                          " without a window. Needs the run's rate: from its data_time.txt, or --rate.",
                                          "FILE");
    const QCommandLineOption spectrum("spectrum",
                                      "Opens in the spectrum view: each axis's amplitude spectral density (g/√Hz)"
                                      " by Welch's method, Hann-windowed half-overlapping segments; F steps"
                                      " through the time, spectrum and spectrogram views, L switches between a"
                                      " linear and a logarithmic frequency axis. With --review --png: the"
                                      " spectrum view's picture.");
    const QCommandLineOption spectrogram_csv("spectrogram-csv",
                                             "With --review: writes each segment's spectral density over the samples"
                                             " from --from to --to (at most 10000 segments) to FILE: a first line"
                                             " first_sample, axis and each bin's frequency, then a line a segment and"
                                             " axis, in g\u00b2/Hz, tab-separated; ends without a window.",
                                             "FILE");
    const QCommandLineOption spectrogram("spectrogram",
                                         "Opens in the spectrogram view: each axis's every segment's density across"
                                         " the samples (live, the last --average seconds), each pixel the largest"
                                         " in it, in dB on a colour scale fixed for the run (in review the whole run's,"
                                         " made as its logs are first read). With --review --png: its"
                                         " picture.");
    const QCommandLineOption segment("segment",
                                     "With a spectrum: N samples a segment of Welch's method, a power of two from"
                                     " 256 to 65536 (default 4096); the bins are rate / N apart.",
                                     "N");
    const QCommandLineOption list({"l", "list-ports"}, "Prints the serial ports on this machine and exits.");
    const QCommandLineOption help({"h", "help"}, "Prints this help and exits.");
    const QCommandLineOption version({"v", "version"}, "Prints the version and exits.");
    parser.addOptions({port, baud, range, page, review, from, to, png, no_cache, info, csv, from_time, to_time, rate,
                       spectrum, spectrogram, spectrum_csv, spectrogram_csv, segment, average, list, help, version});
    parser.addPositionalArgument("DIR", "With --review: the folder of the run (default: the working directory).",
                                 "[DIR]");

    Options options;
    QStringList list_of;
    for (const std::string& argument : arguments)
        list_of << QString::fromLocal8Bit(argument.c_str());
    // Made before the application exists, the text has no name for the program.
    options.help_text = parser.helpText().replace("<executable_name>", "accel-plot").toStdString();
    if (!parser.parse(list_of)) {
        options.error = parser.errorText().toStdString();
        return options;
    }
    options.review = parser.isSet(review);
    if (options.review && parser.positionalArguments().size() == 1) {
        options.review_folder = parser.positionalArguments().first().toLocal8Bit().toStdString();
    } else if (!parser.positionalArguments().isEmpty()) {
        options.error = "unexpected argument '" + parser.positionalArguments().first().toStdString()
            + "' (the port is given with --port)";
        return options;
    }
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    options.list_ports = parser.isSet(list);
    if (parser.isSet(port)) {
        options.given.port = parser.value(port).toLocal8Bit().toStdString();
        if (options.given.port->empty()) {
            options.error = "--port: no port name was given";
            return options;
        }
    }
    if (parser.isSet(baud)) {
        const ParsedBaud parsed = parse_baud_rate(parser.value(baud).toStdString());
        if (parsed.answer == BaudAnswer::rate)
            options.given.rate = parsed.rate;
        else if (parsed.answer == BaudAnswer::not_a_number)
            options.error = "--baud " + parser.value(baud).toStdString() + ": This is not a number.";
        else
            options.error = "--baud " + parser.value(baud).toStdString() + ": " + baud_rate_out_of_range_line();
    }
    if (options.error.empty() && parser.isSet(range)) {
        const QString text = parser.value(range).trimmed();
        bool number = false;
        const double g = text.toDouble(&number);
        if (number && std::isfinite(g) && g >= smallest_range_g && g <= largest_range_g)
            options.range_g = g;
        else
            options.error = "--y-range " + parser.value(range).toStdString() + ": the y range is a number of g from "
                + QString::number(smallest_range_g).toStdString() + " to "
                + QString::number(largest_range_g).toStdString();
    }
    for (const QCommandLineOption* only_in_review : {&from, &to, &png, &no_cache, &info, &csv, &from_time, &to_time,
                                                 &spectrum_csv, &spectrogram_csv})
        if (options.error.empty() && !options.review && parser.isSet(*only_in_review))
            options.error = "--" + only_in_review->names().first().toStdString() + " is for --review";
    for (const QCommandLineOption* not_in_review : {&port, &baud, &page, &average})
        if (options.error.empty() && options.review && parser.isSet(*not_in_review))
            options.error = "--" + not_in_review->names().last().toStdString() + " is not for --review: it reads no port";
    for (auto [option, value] : {std::pair{&from, &options.from}, std::pair{&to, &options.to}}) {
        if (!options.error.empty() || !parser.isSet(*option))
            continue;
        bool number = false;
        *value = parser.value(*option).trimmed().toLongLong(&number);
        if (!number || *value < 0)
            options.error = "--" + option->names().first().toStdString() + " " + parser.value(*option).toStdString()
                + ": a sample number is a whole number from 0";
    }
    if (options.error.empty() && options.from >= 0 && options.to >= 0 && options.from >= options.to)
        options.error = "--from " + std::to_string(options.from) + " --to " + std::to_string(options.to)
            + ": --from must be below --to";
    options.use_cache = !parser.isSet(no_cache);
    options.info = parser.isSet(info);
    if (options.error.empty() && options.info && parser.isSet(png))
        options.error = "--info prints, it draws no picture: --png is not for it";
    if (options.error.empty() && parser.isSet(csv)) {
        options.csv = parser.value(csv).toLocal8Bit().toStdString();
        if (options.csv.empty())
            options.error = "--csv: no file name was given";
        else if (options.info || parser.isSet(png))
            options.error = std::string("--csv writes the rows alone: ") + (options.info ? "--info" : "--png") + " is not for it";
    }
    if (options.error.empty() && parser.isSet(spectrum_csv)) {
        options.spectrum_csv = parser.value(spectrum_csv).toLocal8Bit().toStdString();
        if (options.spectrum_csv.empty())
            options.error = "--spectrum-csv: no file name was given";
        else if (options.info || parser.isSet(png) || !options.csv.empty())
            options.error = std::string("--spectrum-csv writes the spectrum alone: ")
                + (options.info ? "--info" : !options.csv.empty() ? "--csv" : "--png") + " is not for it";
    }
    if (options.error.empty() && parser.isSet(spectrogram_csv)) {
        options.spectrogram_csv = parser.value(spectrogram_csv).toLocal8Bit().toStdString();
        if (options.spectrogram_csv.empty())
            options.error = "--spectrogram-csv: no file name was given";
        else if (options.info || parser.isSet(png) || !options.csv.empty() || !options.spectrum_csv.empty())
            options.error = std::string("--spectrogram-csv writes the cells alone: ")
                + (options.info ? "--info" : !options.csv.empty() ? "--csv" : !options.spectrum_csv.empty() ? "--spectrum-csv" : "--png")
                + " is not for it";
    }
    options.spectrum = parser.isSet(spectrum);
    options.spectrogram = parser.isSet(spectrogram);
    if (options.error.empty() && options.spectrum && options.spectrogram)
        options.error = "--spectrum and --spectrogram are two views: give one";
    if (options.error.empty() && options.spectrogram && writes_alone(options))
        options.error = std::string("--spectrogram is a view: ") + writes_alone(options) + " shows none";
    if (options.error.empty() && parser.isSet(average)) {
        bool number = false;
        options.average_s = parser.value(average).trimmed().toDouble(&number);
        if (!number || !std::isfinite(options.average_s) || options.average_s < shortest_average_s
            || options.average_s > longest_average_s)
            options.error = "--average " + parser.value(average).toStdString() + ": the spectrum averages a number of"
                " seconds from 1 to 3600";
    }
    if (options.error.empty() && options.spectrum && writes_alone(options))
        options.error = std::string("--spectrum is a view: ") + writes_alone(options) + " shows none";
    if (options.error.empty() && parser.isSet(segment)) {
        bool number = false;
        const qlonglong n = parser.value(segment).trimmed().toLongLong(&number);
        if (number && good_segment(n))
            options.segment = int(n);
        else
            options.error = "--segment " + parser.value(segment).toStdString() + ": a segment is a power of two of"
                " samples from " + std::to_string(smallest_segment) + " to " + std::to_string(largest_segment);
    }
    for (auto [option, value] : {std::pair{&from_time, &options.from_s}, std::pair{&to_time, &options.to_s}}) {
        if (!options.error.empty() || !parser.isSet(*option))
            continue;
        if (options.csv.empty()) {
            options.error = "--" + option->names().first().toStdString() + " is for --csv";
            continue;
        }
        bool number = false;
        *value = parser.value(*option).trimmed().toDouble(&number);
        if (!number || !std::isfinite(*value) || *value < 0)
            options.error = "--" + option->names().first().toStdString() + " " + parser.value(*option).toStdString()
                + ": a time is a number of seconds from 0";
    }
    if (options.error.empty() && (options.from_s >= 0 || options.to_s >= 0) && (options.from >= 0 || options.to >= 0))
        options.error = "--from-time and --to-time are instead of --from and --to: give one pair";
    if (options.error.empty() && options.from_s >= 0 && options.to_s >= 0 && options.from_s > options.to_s)
        options.error = "--from-time " + parser.value(from_time).toStdString() + " --to-time "
            + parser.value(to_time).toStdString() + ": the stretch asked for ends before it begins";
    if (options.error.empty() && parser.isSet(rate)) {
        bool number = false;
        options.rate_hz = parser.value(rate).trimmed().toDouble(&number);
        if (!number || !std::isfinite(options.rate_hz) || options.rate_hz < 0.1 || options.rate_hz > 100000)
            options.error = "--rate " + parser.value(rate).toStdString() + ": a rate is a number of samples a second"
                " from 0.1 to 100000";
    }
    if (options.error.empty() && parser.isSet(png)) {
        options.png = parser.value(png).toLocal8Bit().toStdString();
        if (options.png.empty())
            options.error = "--png: no file name was given";
    }
    if (options.error.empty() && parser.isSet(page)) {
        bool number = false;
        const qlonglong n = parser.value(page).trimmed().toLongLong(&number);
        if (number && n >= smallest_page && n <= largest_page)
            options.page = n;
        else
            options.error = "--page " + parser.value(page).toStdString() + ": a page is a whole number of samples from "
                + std::to_string(smallest_page) + " to " + std::to_string(largest_page);
    }
    return options;
}
