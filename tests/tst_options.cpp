// The command line read in this process: what each option sets, each value
// at the edges of its range, and the one line said of a bad one. The same
// options through the program are tst_command_line's.
#include "display/panels/views.h"
#include "main/options.h"

#include <QtTest>

#include <limits>
#include <string>
#include <vector>

namespace {

// The list starts with a program name, as argv does, so read({}) hands read_options one element
// and no options.
Options read(const QStringList& arguments)
{
    std::vector<std::string> given{"accel-plot"};
    for (const QString& argument : arguments)
        given.push_back(argument.toStdString());
    return read_options(given);
}

// What a test row looks at, in a line: the option's effect on Options.
QString summary(const Options& o)
{
    const ReviewRequest& r = o.request;
    // The fields are single words parted by one blank, because each_option_sets_its_field splits
    // the text there. Each arg call fills the lowest marker left, so the calls must stay in the
    // order of the markers. A text value with a blank inside would break into two words, so no row
    // may use one.
    return QString("review=%1 folder=%2 page=%3 average=%4 range=%5 from=%6 to=%7 from_s=%8 to_s=%9 output=%10 "
                   "file=%11 png=%12 cache=%13 rate=%14 view=%15 segment=%16 size=%17x%18 sized=%19 band=%20-%21 "
                   "machine=%22 interval=%23")
        .arg(o.review).arg(QString::fromStdString(r.folder)).arg(o.page).arg(o.average_s).arg(r.range_g).arg(r.from)
        .arg(r.to).arg(r.from_s).arg(r.to_s).arg(int(r.output)).arg(QString::fromStdString(r.output_file))
        .arg(QString::fromStdString(r.png)).arg(r.use_cache).arg(r.rate_hz).arg(r.view).arg(r.segment)
        .arg(r.size.width).arg(r.size.height).arg(r.size_given).arg(r.band_low_hz).arg(r.band_high_hz)
        .arg(QString::fromStdString(r.machine)).arg(r.interval_s);
}

}

// Qt Test runs each test once for every row its _data slot adds. One table holds command lines
// that are accepted, the other those that are refused.
class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void each_option_sets_its_field_data();
    void each_option_sets_its_field();
    void a_bad_option_is_one_line_data();
    void a_bad_option_is_one_line();
};

// The changed fields are written in summary()'s order, not in that of the arguments, with one
// blank between them. A field set to its default value is left out, since it does not differ.
void TestOptions::each_option_sets_its_field_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("changed");  // the fields that differ from the defaults, as summary() writes them
    QTest::newRow("nothing") << QStringList() << "";
    QTest::newRow("the smallest y range") << QStringList{"--y-range", "0.001"} << "range=0.001";
    QTest::newRow("the largest y range, blanks around it") << QStringList{"--y-range", " 1000 "} << "range=1000";
    QTest::newRow("the shortest page") << QStringList{"--page", "10"} << "page=10";
    QTest::newRow("the longest page") << QStringList{"--page", "10000000"} << "page=10000000";
    QTest::newRow("the shortest average") << QStringList{"--average", "1"} << "average=1";
    QTest::newRow("a live segment") << QStringList{"--segment", "256"} << "segment=256";
    QTest::newRow("the largest segment") << QStringList{"--segment", "65536"} << "segment=65536";
    QTest::newRow("a rate") << QStringList{"--rate", "0.1"} << "rate=0.1";
    // The view is compared as its number, 1 for the spectrum and 2 for the spectrogram, so
    // renumbering the views means changing these rows. The same holds for output, 1 to 5 in the
    // rows below.
    QTest::newRow("the spectrum view") << QStringList{"--spectrum"} << "view=1";
    QTest::newRow("the spectrogram view") << QStringList{"--spectrogram"} << "view=2";
    // 900x600 is also the default size, so only size_given shows that the option was there.
    QTest::newRow("the smallest size") << QStringList{"--size", "900x600"} << "sized=1";
    QTest::newRow("the largest size") << QStringList{"--size", "7680x4320"} << "size=7680x4320 sized=1";
    QTest::newRow("a review of a folder") << QStringList{"--review", "runs/a"} << "review=1 folder=runs/a";
    // The --to here is 2^63 - 1, the most a signed 64-bit number holds. from=0 counts as changed,
    // so the default is some other value and a start given as 0 can be told from none given.
    QTest::newRow("the largest sample numbers")
        << QStringList{"--review", "--from", "0", "--to", "9223372036854775807"}
        << "review=1 from=0 to=9223372036854775807";
    QTest::newRow("--csv by times") << QStringList{"--review", "--csv", "a.csv", "--from-time", "0", "--to-time", "1.5"}
                                    << "review=1 from_s=0 to_s=1.5 output=2 file=a.csv";
    QTest::newRow("--info without the cache") << QStringList{"--review", "--info", "--no-cache"}
                                              << "review=1 output=1 cache=0";
    QTest::newRow("--spectrum-csv") << QStringList{"--review", "--spectrum-csv", "s.tsv"}
                                    << "review=1 output=3 file=s.tsv";
    QTest::newRow("--spectrogram-csv") << QStringList{"--review", "--spectrogram-csv", "g.tsv"}
                                       << "review=1 output=4 file=g.tsv";
    QTest::newRow("a picture of the spectrum") << QStringList{"--review", "--spectrum", "--png", "p.png"}
                                               << "review=1 png=p.png view=1";
    QTest::newRow("a band") << QStringList{"--band", "2.5-400"} << "band=2.5-400";
    // Only one end is given: to_s keeps its default and is not listed, and no error is raised.
    QTest::newRow("--trend-csv by times, in intervals of a minute")
        << QStringList{"--review", "--trend-csv", "t.csv", "--interval", "60", "--from-time", "5"}
        << "review=1 from_s=5 output=5 file=t.csv interval=60";
    QTest::newRow("a machine's class") << QStringList{"--review", "--machine", "group2-flexible"}
                                       << "review=1 machine=group2-flexible";
}

// Each option changes its own field and no other.
void TestOptions::each_option_sets_its_field()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, changed);
    const Options options = read(arguments);
    // Checked first, so a row that is refused fails with its error text and not with a list of
    // fields.
    QCOMPARE(QString::fromStdString(options.error), QString());
    // The defaults come from reading an empty command line, so they are not repeated here. The
    // loop pairs the words by position: an extra word in after would read past the end of before.
    const QStringList before = summary(read({})).split(' ');
    const QStringList after = summary(options).split(' ');
    QStringList differ;
    for (int i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            differ << after[i];
    // For the row "--csv by times" five words differ, and joining them gives review=1 from_s=0
    // to_s=1.5 output=2 file=a.csv.
    QCOMPARE(differ.join(' '), changed);
}

// The rows on options that clash use values that are fine by themselves, so that only the clash
// can be reported.
void TestOptions::a_bad_option_is_one_line_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("a y range below the smallest") << QStringList{"--y-range", "0.0009"}
                                                  << "--y-range 0.0009: the y range is a number of g from 0.001 to 1000";
    QTest::newRow("a page past the longest") << QStringList{"--page", "10000001"}
                                             << "--page 10000001: a page is a whole number of samples from 10 to 10000000";
    QTest::newRow("a page not whole") << QStringList{"--page", "400.5"}
                                      << "--page 400.5: a page is a whole number of samples from 10 to 10000000";
    // 3000 is within the range but lies between 2^11 = 2048 and 2^12 = 4096.
    QTest::newRow("a segment not a power of two") << QStringList{"--segment", "3000"}
                                                  << "--segment 3000: a segment is a power of two of samples from 256 to 65536";
    QTest::newRow("a rate of inf") << QStringList{"--rate", "inf"}
                                   << "--rate inf: a rate is a number of samples a second from 0.1 to 100000";
    // -1 begins with a dash, yet it is taken as the value of --from and not as another option.
    QTest::newRow("a negative sample number") << QStringList{"--review", "--from", "-1"}
                                              << "--from -1: a sample number is a whole number from 0";
    // This is 2^63, one more than the largest number in the other table: it must be refused and
    // not wrap round to a negative one.
    QTest::newRow("a sample number past 64 bits") << QStringList{"--review", "--to", "9223372036854775808"}
                                                  << "--to 9223372036854775808: a sample number is a whole number from 0";
    // Only the width is too small here, and only the height too large in the next row, so each
    // side is seen to be checked by itself.
    QTest::newRow("a size too small") << QStringList{"--size", "899x600"}
                                      << "--size 899x600: a size is WIDTHxHEIGHT in pixels from 900x600 to 7680x4320";
    QTest::newRow("a size too large") << QStringList{"--size", "7680x4321"}
                                      << "--size 7680x4321: a size is WIDTHxHEIGHT in pixels from 900x600 to 7680x4320";
    QTest::newRow("a size not WxH") << QStringList{"--size", "1920"}
                                    << "--size 1920: a size is WIDTHxHEIGHT in pixels from 900x600 to 7680x4320";
    QTest::newRow("a review option live") << QStringList{"--csv", "a.csv"} << "--csv is for --review";
    QTest::newRow("a live option in review") << QStringList{"--review", "--page", "400"}
                                             << "--page is not for --review: it reads no port";
    QTest::newRow("two outputs") << QStringList{"--review", "--csv", "a.csv", "--spectrum-csv", "s.tsv"}
                                 << "--spectrum-csv writes the spectrum alone: --csv is not for it";
    QTest::newRow("--info with a picture") << QStringList{"--review", "--info", "--png", "p.png"}
                                           << "--info prints, it draws no picture: --png is not for it";
    QTest::newRow("a view with an output") << QStringList{"--review", "--spectrogram", "--info"}
                                           << "--spectrogram is a view: --info shows none";
    QTest::newRow("times without --csv") << QStringList{"--review", "--from-time", "1"} << "--from-time is for --csv and --trend-csv";
    QTest::newRow("both pairs of ends") << QStringList{"--review", "--csv", "a", "--from", "1", "--to-time", "2"}
                                        << "--from-time and --to-time are instead of --from and --to: give one pair";
    // Equal ends are refused as well as reversed ones, since 5 is not below 5.
    QTest::newRow("ends the wrong way round") << QStringList{"--review", "--from", "5", "--to", "5"}
                                              << "--from 5 --to 5: --from must be below --to";
    QTest::newRow("an empty file name") << QStringList{"--review", "--csv", ""} << "--csv: no file name was given";
    // The five band rows share this tail. In each, + binds tighter than <<, so the option and the
    // tail are joined before the text goes into the row.
    const QString band = ": a band is LO-HI in Hz, LO above 0 and below HI";
    QTest::newRow("a band not LO-HI") << QStringList{"--band", "1000"} << "--band 1000" + band;
    QTest::newRow("a band the wrong way round") << QStringList{"--band", "1000-10"} << "--band 1000-10" + band;
    QTest::newRow("a band of one frequency") << QStringList{"--band", "50-50"} << "--band 50-50" + band;
    QTest::newRow("a band from 0") << QStringList{"--band", "0-1000"} << "--band 0-1000" + band;
    QTest::newRow("a band of words") << QStringList{"--band", "low-high"} << "--band low-high" + band;
    QTest::newRow("an interval without --trend-csv") << QStringList{"--review", "--interval", "5"}
                                                     << "--interval is for --trend-csv";
    // --trend-csv is given so that the value of the interval is at fault and not a missing output.
    QTest::newRow("an interval of nothing") << QStringList{"--review", "--trend-csv", "t", "--interval", "0"}
        << "--interval 0: an interval is a number of seconds from 0.001 to 86400";
    QTest::newRow("an unknown machine") << QStringList{"--machine", "pump"}
        << "--machine pump: a class is group1-rigid, group1-flexible, group2-rigid or group2-flexible";
}

// A bad value or a clash is one line, the first one found.
void TestOptions::a_bad_option_is_one_line()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // The whole text must match, so rewording a message means changing its row. A command line
    // that is wrongly accepted has an empty error, which no row expects, and fails here too.
    QCOMPARE(QString::fromStdString(read(arguments).error), error);
}

// Starts a QCoreApplication without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
