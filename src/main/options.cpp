/*
 * Turns the command line into an Options, with the first fault found left as text in
 * options.error. One table gives the parser its options and the help its wording; two more drive
 * the checks of the numbers and of the outputs that write alone. read_options parses once, then
 * passes a Reading through a chain of readers that test and store values. Their order matters:
 * read_view needs the output that read_output chose, check_stretch compares what the number
 * setters stored, and with several faults the earliest reader's is the one reported.
 */
#include "main/options.h"

#include "analysis/vibration_figures.h"
#include "analysis/welch.h"
#include "display/panels/plot_panels.h"
#include "display/panels/views.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

struct OptionText {
    // The parser treats the names of one option as the same, so the readers ask by the long name
    // even when the user typed the short one.
    QStringList names;
    const char* description;
    // read_options picks the QCommandLineOption constructor by this: with a value name the option
    // takes an argument, without one it is a switch.
    const char* value;  // null for a switch
};

// Every option, in the order --help lists them.
const OptionText option_texts[] = {
    {{"p", "port"}, "The serial port, e.g. /dev/ttyUSB0; skips the first question.", "PORT"},
    {{"b", "baud"}, "The baud rate, e.g. 115200; skips the second question.", "RATE"},
    {{"y", "y-range"}, "The plots' y range, -G to G g (default 2; 10, 20 or 40 for the sensor's own ranges).", "G"},
    {{"n", "page"},
     "Samples per page of the plots (default 100, from 10 to 10000000). A longer page shows a longer span, every"
     " reading in it: --page 4000 shows a second a page from a device that sends 4000 lines a second.",
     "N"},
    {{"size"},
     "The window's size in pixels, WIDTHxHEIGHT from 900x600 to 7680x4320; the window may then be resized or"
     " maximised, its panels sharing the room (default: 900x600, live fixed, in review resizable).",
     "WxH"},
    {{"review"},
     "Shows the run recorded in DIR (default: the working directory) from its logs: no port, nothing written."
     " The mouse wheel zooms, dragging moves, Home shows the whole run.",
     nullptr},
    {{"from"}, "With --review: the first sample shown.", "A"},
    {{"to"}, "With --review: the last sample shown.", "B"},
    {{"png"}, "With --review: writes the window's picture to FILE (PNG) and ends, without waiting for a person.",
     "FILE"},
    {{"no-cache"},
     "With --review: reads the logs as the first time, without the summary kept of them in the cache folder, and"
     " keeps none.",
     nullptr},
    {{"info"},
     "With --review: prints what the run was (its samples, its start, end and duration, the measured rate, its"
     " pauses and gaps) and ends, without a window.",
     nullptr},
    {{"csv"},
     "With --review: writes the samples from --from to --to (or --from-time to --to-time; default the whole run) to"
     " FILE as sample,time_s,x,y,z and ends, without a window.",
     "FILE"},
    {{"from-time"}, "With --review --csv or --trend-csv: the first sample at or after S seconds from the run's first.",
     "S"},
    {{"to-time"}, "With --review --csv or --trend-csv: the last sample at or before S seconds.", "S"},
    {{"rate"},
     "The device's rate in samples a second (0.1 to 100000), its output data rate: live, for the spectrum in place"
     " of the rate measured from the samples' arrival; with --review, for the times of a run without a"
     " data_time.txt, or in place of the one it measured.",
     "HZ"},
    {{"spectrum"},
     "Opens in the spectrum view: each axis's amplitude spectral density (g/\u221aHz) by Welch's method,"
     " Hann-windowed half-overlapping segments; F steps through the time, spectrum and spectrogram views, L"
     " switches between a linear and a logarithmic frequency axis. With --review --png: the spectrum view's"
     " picture.",
     nullptr},
    {{"spectrogram"},
     "Opens in the spectrogram view: each axis's every segment's density across the samples (live, the last"
     " --average seconds), each pixel the largest in it, in dB on a colour scale fixed for the run (in review the"
     " whole run's, made as its logs are first read). With --review --png: its picture.",
     nullptr},
    {{"spectrum-csv"},
     "With --review: writes the spectral density of each axis over the samples from --from to --to (default the"
     " whole run) to FILE, a line a frequency: frequency_hz, then x, y and z in g\u00b2/Hz, tab-separated, and"
     " ends, without a window. Needs the run's rate: from its data_time.txt, or --rate.",
     "FILE"},
    {{"spectrogram-csv"},
     "With --review: writes each segment's spectral density over the samples from --from to --to (at most 10000"
     " segments) to FILE: a first line first_sample, axis and each bin's frequency, then a line a segment and"
     " axis, in g\u00b2/Hz, tab-separated; ends without a window.",
     "FILE"},
    {{"trend-csv"},
     "With --review: writes the figures of each interval of --interval seconds over the samples from --from to --to"
     " (or --from-time to --to-time) to FILE, a line an interval: start_s, samples, then for each axis the"
     " acceleration's, velocity's and displacement's RMS over --band (accel_rms_g, velocity_rms_mm_s,"
     " displacement_rms_um, from the Welch density of the segments wholly in it), peak_g, crest and kurtosis (and"
     " zone with --machine); ends without a window. Needs the run's rate.",
     "FILE"},
    {{"interval"}, "With --review --trend-csv: seconds an interval (default 1), at least a segment long.", "S"},
    {{"segment"},
     "With a spectrum: N samples a segment of Welch's method, a power of two from 256 to 65536 (default 4096); the"
     " bins are rate / N apart.",
     "N"},
    {{"band"},
     "The band the spectrum view's acceleration and velocity RMS are quoted over, LO-HI in Hz (default 10-1000;"
     " its top held to a quarter of the rate, the sensor's low-pass corner).",
     "LO-HI"},
    {{"machine"},
     "The machine's class of ISO 10816-3 / 20816-3, for each axis's velocity zone (A new, B unrestricted, C"
     " restricted, D damage): group1-rigid, group1-flexible, group2-rigid or group2-flexible.",
     "CLASS"},
    {{"average"}, "Live: the spectrum view averages the segments of the last S seconds (1 to 3600, default 10).",
     "S"},
    {{"l", "list-ports"}, "Prints the serial ports on this machine and exits.", nullptr},
    {{"h", "help"}, "Prints this help and exits.", nullptr},
    {{"v", "version"}, "Prints the version and exits.", nullptr},
};

// A number option: the range its value must lie in and what is said of a
// value outside it; a whole number or not, and where it goes.
struct NumberOption {
    const char* name;
    // Both ends are allowed values. A high of HUGE_VAL sets no upper limit.
    double low, high;
    const char* says;
    // A row sets exactly one of real and whole, and read_number chooses how to parse the text by
    // whether whole is null.
    void (*real)(Options&, double);     // a number, or
    void (*whole)(Options&, long long); // a whole number
    // Called after the range check has passed, so it may count on a number between low and high.
    bool (*good)(long long);            // for a whole number: a further rule, if any
};

// The rows are read from top to bottom, so of two bad numbers the upper row's is reported. A name
// here must also stand in option_texts, since the parser knows an option by that table alone.
const NumberOption number_options[] = {
    {"y-range", smallest_range_g, largest_range_g, "the y range is a number of g from 0.001 to 1000",
     [](Options& o, double g) { o.request.range_g = g; }, nullptr, nullptr},
    {"from", 0, HUGE_VAL, "a sample number is a whole number from 0", nullptr,
     [](Options& o, long long n) { o.request.from = n; }, nullptr},
    {"to", 0, HUGE_VAL, "a sample number is a whole number from 0", nullptr,
     [](Options& o, long long n) { o.request.to = n; }, nullptr},
    {"average", shortest_average_s, longest_average_s, "the spectrum averages a number of seconds from 1 to 3600",
     [](Options& o, double s) { o.average_s = s; }, nullptr, nullptr},
    {"segment", smallest_segment, largest_segment, "a segment is a power of two of samples from 256 to 65536",
     nullptr, [](Options& o, long long n) { o.request.segment = int(n); }, good_segment},
    {"from-time", 0, HUGE_VAL, "a time is a number of seconds from 0",
     [](Options& o, double s) { o.request.from_s = s; }, nullptr, nullptr},
    {"to-time", 0, HUGE_VAL, "a time is a number of seconds from 0", [](Options& o, double s) { o.request.to_s = s; },
     nullptr, nullptr},
    {"rate", 0.1, 100000, "a rate is a number of samples a second from 0.1 to 100000",
     [](Options& o, double hz) { o.request.rate_hz = hz; }, nullptr, nullptr},
    {"page", double(smallest_page), double(largest_page), "a page is a whole number of samples from 10 to 10000000",
     nullptr, [](Options& o, long long n) { o.page = n; }, nullptr},
    {"interval", 0.001, 86400, "an interval is a number of seconds from 0.001 to 86400",
     [](Options& o, double s) { o.request.interval_s = s; }, nullptr, nullptr},
};

// The outputs that write alone, without a window, in the order a clash
// between them is said; each says what it makes alone.
struct OutputOption {
    // Without the dashes, as the parser wants it; the messages add them.
    const char* name;
    Output output;
    const char* alone;  // "--csv writes the rows alone: --png is not for it"
};

// With --info and --csv both given, read_output accepts --info first and then fails at the lower
// row: "--csv writes the rows alone: --info is not for it". The window output has no row, and
// read_view relies on that to let a view stand.
const OutputOption output_options[] = {
    {"info", Output::info, "prints, it draws no picture"},
    {"csv", Output::csv, "writes the rows alone"},
    {"spectrum-csv", Output::spectrum_csv, "writes the spectrum alone"},
    {"spectrogram-csv", Output::spectrogram_csv, "writes the cells alone"},
    {"trend-csv", Output::trend_csv, "writes the trend alone"},
};

// The command line being read: the first fault found is the one said.
struct Reading {
    // Both are references to locals of read_options, so a Reading must not outlive that call, and
    // what a reader stores lands directly in the Options being returned.
    const QCommandLineParser& parser;
    Options& options;
    bool set(const char* name) const { return parser.isSet(name); }
    // Goes back to the local 8-bit encoding that read_options decoded the arguments from, so that
    // a file name is passed on in the form the system uses.
    std::string value(const char* name) const { return parser.value(name).toLocal8Bit().toStdString(); }
    // Empty text stands for no fault, so fail must be given a text that is not empty.
    bool fine() const { return options.error.empty(); }
    // Later calls change nothing, so a reader may carry on after a fault without hiding it. It
    // returns void, which lets the void readers report and leave in one statement.
    void fail(const std::string& error)
    {
        if (fine())
            options.error = error;
    }
};

// A value that passes is stored and ends the function; text that cannot be read, a number out of
// range and a broken further rule all fall through to the one message at the bottom.
void read_number(Reading& reading, const NumberOption& number)
{
    if (!reading.fine() || !reading.set(number.name))
        return;
    const QString text = reading.parser.value(number.name).trimmed();
    bool read = false;
    if (number.whole) {
        // "100.5" is not read as a whole number at all, so it is refused and not rounded.
        const long long n = text.toLongLong(&read);
        if (read && n >= number.low && double(n) <= number.high && (!number.good || number.good(n)))
            return number.whole(reading.options, n);
    } else {
        const double x = text.toDouble(&read);
        // The finite check matters where high is HUGE_VAL: infinity is not above that limit and
        // would otherwise pass as a time.
        if (read && std::isfinite(x) && x >= number.low && x <= number.high)
            return number.real(reading.options, x);
    }
    // For --page 5 this gives "--page 5: a page is a whole number of samples from 10 to 10000000".
    // The value is quoted as typed, before trimming.
    reading.fail(std::string("--") + number.name + " " + reading.value(number.name) + ": " + number.says);
}

// --port and --baud: the dialogue's questions answered.
void read_answers(Reading& reading)
{
    Options& options = reading.options;
    // The port is tested first, so an empty --port is reported ahead of a bad --baud. An option
    // left out leaves its part of options.given untouched.
    if (reading.set("port")) {
        options.given.port = reading.value("port");
        if (options.given.port->empty())
            return reading.fail("--port: no port name was given");
    }
    if (!reading.set("baud"))
        return;
    const std::string text = reading.parser.value("baud").toStdString();
    // There are three outcomes: a rate is stored, text that is no number gets the dialogue's
    // wording, and whatever remains is reported as out of range.
    const ParsedBaud parsed = parse_baud_rate(text);
    if (parsed.answer == BaudAnswer::rate)
        options.given.rate = parsed.rate;
    else if (parsed.answer == BaudAnswer::not_a_number)
        reading.fail("--baud " + text + ": This is not a number.");
    else
        reading.fail("--baud " + text + ": " + baud_rate_out_of_range_line());
}

// What is for --review only, and what is not for it.
void read_mode(Reading& reading)
{
    // read_options must have set options.review before this runs, as both loops depend on it.
    const Options& options = reading.options;
    // The order of this list decides the message: --csv f --from 5 without --review is answered
    // with "--from is for --review", since from comes before csv here.
    for (const char* only_in_review : {"from", "to", "png", "no-cache", "info", "csv", "from-time", "to-time",
                                       "spectrum-csv", "spectrogram-csv", "trend-csv", "interval"})
        if (!options.review && reading.set(only_in_review))
            reading.fail(std::string("--") + only_in_review + " is for --review");
    for (const char* not_in_review : {"port", "baud", "page", "average"})
        if (options.review && reading.set(not_in_review))
            reading.fail(std::string("--") + not_in_review + " is not for --review: it reads no port");
}

// The one output that writes alone, its file, and what clashes with it.
void read_output(Reading& reading)
{
    ReviewRequest& request = reading.options.request;
    // The output already accepted, dashes included, or empty while there is none; it serves both
    // as the sign of a clash and as the name to put in the message.
    std::string earlier;
    for (const OutputOption& output : output_options) {
        if (!reading.set(output.name))
            continue;
        const std::string name = std::string("--") + output.name;
        // --info is a switch and prints, so it has no file name to check.
        if (output.output != Output::info && reading.value(output.name).empty())
            return reading.fail(name + ": no file name was given");
        // --png clashes with the first output met, not just with a second one: --csv f --png p
        // gives "--csv writes the rows alone: --png is not for it".
        if (!earlier.empty() || reading.set("png"))
            return reading.fail(name + " " + output.alone + ": " + (earlier.empty() ? "--png" : earlier)
                                + " is not for it");
        earlier = name;
        request.output = output.output;
        if (output.output != Output::info)
            request.output_file = reading.value(output.name);
    }
    // These tests wait until the loop has settled request.output. The times suit two outputs,
    // --interval below just one.
    for (const char* times : {"from-time", "to-time"})
        if (reading.set(times) && request.output != Output::csv && request.output != Output::trend_csv)
            reading.fail(std::string("--") + times + " is for --csv and --trend-csv");
    if (reading.set("interval") && request.output != Output::trend_csv)
        reading.fail("--interval is for --trend-csv");
    // A picture given together with an output that writes alone has already returned from the
    // loop, so here the picture stands by itself.
    if (reading.set("png")) {
        request.png = reading.value("png");
        if (request.png.empty())
            reading.fail("--png: no file name was given");
    }
}

// --spectrum, --spectrogram: the view shown first, which an output alone
// does not show.
void read_view(Reading& reading)
{
    ReviewRequest& request = reading.options.request;
    // Refused before the loop, which would otherwise let the second view quietly replace the
    // first.
    if (reading.set("spectrum") && reading.set("spectrogram"))
        return reading.fail("--spectrum and --spectrogram are two views: give one");
    for (const char* view : {"spectrum", "spectrogram"}) {
        if (!reading.set(view))
            continue;
        // The names in this loop must match those in view_rows, because view_named gives -1 for a
        // name it does not find.
        request.view = view_named(view);
        // Finds a row just when an output that writes alone was chosen: --spectrum --csv f gives
        // "--spectrum is a view: --csv shows none".
        for (const OutputOption& output : output_options)
            if (output.output == request.output)
                reading.fail(std::string("--") + view + " is a view: --" + output.name + " shows none");
    }
}

void read_size(Reading& reading)
{
    if (!reading.set("size"))
        return;
    ReviewRequest& request = reading.options.request;
    // "1200x800" splits into two parts, "1200" into one and "1x2x3" into three. The separator is a
    // small x, so "1200X800" stays one part and is refused.
    const QStringList parts = reading.parser.value("size").trimmed().split('x');
    bool wide = false, high = false;
    // The count is tested before the parts are indexed; with a wrong count wide and high stay
    // false, which the check below turns into the fault.
    const int width = parts.size() == 2 ? parts[0].toInt(&wide) : 0;
    const int height = parts.size() == 2 ? parts[1].toInt(&high) : 0;
    if (!wide || !high || width < default_window_size.width || height < default_window_size.height
        || width > largest_window_size.width || height > largest_window_size.height)
        return reading.fail("--size " + reading.value("size") + ": a size is WIDTHxHEIGHT in pixels from 900x600"
                                                                " to 7680x4320");
    request.size = {width, height};
    // Kept apart from the size itself because --size 900x600 equals the default yet means
    // something else: watch_live passes this flag on when it creates the window and sets
    // run.follows_size.
    request.size_given = true;
}

// --band LO-HI and --machine CLASS: what the velocity is quoted over and
// judged by.
void read_band_and_machine(Reading& reading)
{
    ReviewRequest& request = reading.options.request;
    if (reading.set("band")) {
        // Splitting at each minus also rules out negative ends: "-5-100" makes three parts, the
        // first of them empty. An exponent such as "1e-3-10" is refused for the same reason.
        const QStringList parts = reading.parser.value("band").trimmed().split('-');
        bool low_read = false, high_read = false;
        const double low = parts.size() == 2 ? parts[0].toDouble(&low_read) : 0;
        const double high = parts.size() == 2 ? parts[1].toDouble(&high_read) : 0;
        // Both ends must be finite numbers, and a band of no width such as 10-10 is refused.
        // Nothing is stored unless the whole band passes, so the request cannot end up with one
        // new end and one default.
        if (!low_read || !high_read || !std::isfinite(low) || !std::isfinite(high) || !(low > 0) || !(low < high))
            return reading.fail("--band " + reading.value("band") + ": a band is LO-HI in Hz, LO above 0 and below HI");
        request.band_low_hz = low;
        request.band_high_hz = high;
    }
    if (reading.set("machine")) {
        request.machine = reading.value("machine");
        // The class found is used here just as a test. The request keeps the name, and watch_live
        // looks it up again for the live spectrum.
        if (!machine_class_named(request.machine))
            reading.fail("--machine " + request.machine
                         + ": a class is group1-rigid, group1-flexible, group2-rigid or group2-flexible");
    }
}

// The stretch asked for, by numbers or by times, the right way round.
void check_stretch(Reading& reading)
{
    // A negative number or time counts as not given. That cannot clash with a real value, since
    // number_options accepts these four from 0 upwards.
    const ReviewRequest& request = reading.options.request;
    // Equal sample numbers are refused, so --from 5 --to 5 is a fault, while the last test here
    // lets equal times through.
    if (request.from >= 0 && request.to >= 0 && request.from >= request.to)
        reading.fail("--from " + std::to_string(request.from) + " --to " + std::to_string(request.to)
                     + ": --from must be below --to");
    // One of each kind is enough to clash: --from-time 2 --to 100 is refused too.
    if ((request.from_s >= 0 || request.to_s >= 0) && (request.from >= 0 || request.to >= 0))
        reading.fail("--from-time and --to-time are instead of --from and --to: give one pair");
    if (request.from_s >= 0 && request.to_s >= 0 && request.from_s > request.to_s)
        reading.fail("--from-time " + reading.value("from-time") + " --to-time " + reading.value("to-time")
                     + ": the stretch asked for ends before it begins");
}

}

// Takes the arguments with the program's name first, as main passes them. The caller must look at
// error before the other fields, which may be half filled after a fault; main does so even ahead
// of help, so a faulty option beside --help is reported and the help is not shown.
Options read_options(const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Watch and record a three-axis accelerometer on a serial line, live.\n"
        "Asks for the serial port and its baud rate unless given below, then shows\n"
        "the X, Y and Z readings in three plots and records every reading in\n"
        "data_x.txt, data_y.txt and data_z.txt in the working directory.");
    for (const OptionText& text : option_texts)
        parser.addOption(text.value ? QCommandLineOption(text.names, text.description, text.value)
                                    : QCommandLineOption(text.names, text.description));
    parser.addPositionalArgument("DIR", "With --review: the folder of the run (default: the working directory).",
                                 "[DIR]");
    Options options;
    QStringList given;
    for (const std::string& argument : arguments)
        given << QString::fromLocal8Bit(argument.c_str());
    // Made before the application exists, the text has no name for the program.
    options.help_text = parser.helpText().replace("<executable_name>", "accel-plot").toStdString();
    // parse only reports failure, for example an unknown option or a missing value, where process
    // would print the message and end the program itself. The readers are skipped then, as there
    // is nothing dependable to read.
    if (!parser.parse(given)) {
        options.error = parser.errorText().toStdString();
        return options;
    }
    Reading reading{parser, options};
    // Set before anything else is read, because the folder just below and read_mode both depend on
    // it.
    options.review = reading.set("review");
    // Under --review one positional argument is the folder, and none leaves the request's default.
    // Two or more, or a single one without --review, are reported by naming the first.
    if (options.review && parser.positionalArguments().size() == 1)
        options.request.folder = parser.positionalArguments().first().toLocal8Bit().toStdString();
    else if (!parser.positionalArguments().isEmpty())
        reading.fail("unexpected argument '" + parser.positionalArguments().first().toStdString()
                     + "' (the port is given with --port)");
    options.help = reading.set("help");
    options.version = reading.set("version");
    options.list_ports = reading.set("list-ports");
    options.request.use_cache = !reading.set("no-cache");
    read_answers(reading);
    read_mode(reading);
    read_output(reading);
    read_view(reading);
    read_size(reading);
    read_band_and_machine(reading);
    // Once a fault is known read_number does nothing, so after a bad --size no number is stored.
    for (const NumberOption& number : number_options)
        read_number(reading, number);
    check_stretch(reading);
    return options;
}
