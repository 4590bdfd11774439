// accel-rates: end-to-end rates of the program's window, event loop and tick
// against the simulated device, on the Qt platform of the environment (run it
// under Xvfb for a real window). Prints one table; figures, not a test.
#include "acquisition/serial_port/serial_link.h"
#include "control/tick.h"
#include "control/run.h"
#include "control/bring_up.h"
#include "control/run_tick.h"
#include "pseudo_terminal.h"
#include "recording/recorder.h"
#include "run_on_port.h"

#include <QSerialPort>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <streambuf>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system's time during a run does not bend the
// figures.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system time of the whole process, all its threads together; the simulated device and
// stall-fs are processes of their own and are not counted. Callers take the difference of two
// readings.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A field of /proc/self/status in MB (VmRSS now, VmHWM the peak).
double memory_mb(const char* field)
{
    // `field` includes its colon. For "VmRSS:" and a line "VmRSS:   51200 kB", the name and one
    // separator are cut, the padding trimmed, and the first word, 51200 kB, divided by 1024 gives
    // 50.0 MB. An unreadable file or an absent field gives -1.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Waits inside a nested event loop, so the timers, port and windows of this thread keep working
// meanwhile; a plain sleep would stop the very ticks being measured.
void run_events_for(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs events in slices of 10 ms and asks `done` between them, on this thread. A condition that
// already holds returns at once; one that comes true within a slice is noticed up to about 10 ms
// late, or later if a handler runs long. False means the time ran out.
bool run_events_until(const std::function<bool()>& done, int timeout_ms)
{
    const auto start = Clock::now();
    while (!done()) {
        if (seconds_since(start) * 1000 > timeout_ms)
            return false;
        run_events_for(10);
    }
    return true;
}

// Counts newline characters, so a last line still without its end is left out. The name is
// relative to the current directory, which Bench has set; -1 means the file could not be opened.
long lines_in(const char* name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return long(file.readAll().count('\n'));
}

// Starts the simulated device and reads the port it made.
bool start_sim(QProcess& sim, const QStringList& args, std::string& port)
{
    sim.start(ACCEL_SIM, args);
    if (!sim.waitForStarted(10000))
        return false;
    // One wake-up may bring part of a line, so this waits on until a whole one is there. Ten
    // seconds of silence gives up.
    while (!sim.canReadLine()) {
        if (!sim.waitForReadyRead(10000))
            return false;
    }
    port = sim.readLine().trimmed().toStdString();
    return true;
}

// The run's working directory (a fresh one, or the one given), echo and
// messages, fresh for each measurement.
struct Bench {
    // Members are destroyed in reverse order, so the run goes before the streams it was given, and
    // this folder is removed last, after the destructor has moved the process out of it.
    QTemporaryDir dir;
    // Taken before the constructor's body changes directory, so it is the place to return to.
    QString home = QDir::currentPath();
    std::ofstream null_echo{"/dev/null"};
    std::ostringstream messages;
    Run run;
    std::unique_ptr<QWidget> window;

    explicit Bench(const QString& where = QString()) { QDir::setCurrent(where.isEmpty() ? dir.path() : where); }
    ~Bench()
    {
        // The window goes first, while the run it was opened on still exists. The recording is
        // finished next, with the logs' folder still the current directory, and only then does the
        // process go back home.
        window.reset();
        finish_recording(run.recorder, -1);
        QDir::setCurrent(home);
    }
};

// The logs' folder on a network share, stood in for by stall-fs: every file
// operation goes through another process and takes `delay_us` more, as a
// round trip to a server does; all of them wait while `hold` exists.
struct Share {
    QTemporaryDir backing;
    QTemporaryDir mount_point;
    // Apart from the mounted folder, so that making and removing the hold file does not itself go
    // through the stalled file system.
    QTemporaryDir control;
    QProcess fs;
    // Built from `control`, which must therefore stay declared above it.
    QString hold = control.filePath("hold");
    bool mounted = false;

    explicit Share(int delay_us)
    {
        // Without a stall-fs path or a FUSE device nothing is started and `mounted` stays false;
        // the measurements check it and print a row saying they were skipped.
        if (QByteArray(STALL_FS).isEmpty() || !QFileInfo::exists("/dev/fuse"))
            return;
        fs.start(STALL_FS, {backing.path(), mount_point.path(), "--hold-while", hold, "--delay-us",
                            QString::number(delay_us)});
        const auto start = Clock::now();
        // A started process is not yet a mounted folder, so the mount table is asked every 20 ms,
        // for 10 seconds at most or until the process ends. The spaces around the path make it
        // match a whole field, not the beginning of a longer path.
        while (seconds_since(start) < 10 && fs.state() != QProcess::NotRunning) {
            QFile mounts("/proc/self/mounts");
            if (mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(" " + mount_point.path().toLocal8Bit() + " ")) {
                mounted = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Share()
    {
        // The hold is lifted before unmounting: operations still waiting on it would otherwise
        // keep the file system busy. The process is then given time to end before the folders are
        // removed.
        QFile::remove(hold);
        if (mounted)
            QProcess::execute("fusermount3", {"-u", mount_point.path()});
        fs.waitForFinished(10000);
    }
    void stall(bool on)
    {
        // The file's existence is the signal; nothing is written into it.
        if (on) {
            QFile file(hold);
            file.open(QIODevice::WriteOnly);
        } else {
            QFile::remove(hold);
        }
    }
};

// A round trip to a file server on the local network.
constexpr int share_delay_us = 150;

// Notes the time at which each echoed line ends.
struct StampingBuffer : std::streambuf {
    std::vector<Clock::time_point> stamps;
    // No buffer area is ever set, so characters put singly arrive here and blocks arrive in
    // xsputn; no line end can sit unseen in a buffer. The text itself is dropped.
    int_type overflow(int_type c) override
    {
        if (c == '\n')
            stamps.push_back(Clock::now());
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // One time for the whole block: lines written together come out together.
        const auto now = Clock::now();
        for (std::streamsize i = 0; i < n; ++i) {
            if (s[i] == '\n')
                stamps.push_back(now);
        }
        // Claims the whole block as written; a smaller count would put the stream in a failed
        // state and end the echo.
        return n;
    }
};

// Durations in bins of 10 microseconds up to a second: percentiles in fixed
// memory however long the run, so the measuring does not grow the memory it
// measures.
struct Durations {
    // Bins 0 to 99999 cover the second in steps of 0.01 ms, and the last one, 100000, takes
    // everything of a second or longer.
    std::vector<long long> bins = std::vector<long long>(100001);
    long long count = 0;
    void add(double ms)
    {
        // 0.237 ms becomes 23.7 and falls in bin 23, which `at` reports as its upper edge, 0.24.
        // Negative values go to bin 0, and 5000 ms goes to the last bin, reported as 1000.01.
        ++bins[std::min(bins.size() - 1, std::size_t(std::max(0.0, ms) * 100))];
        ++count;
    }
    // The upper edge of the bin holding the value at fraction q.
    double at(double q) const
    {
        // The rank of the wanted value, counted from 1: the median of 5 values is the 3rd, as 2.5
        // rounds up, and q = 1 gives the bin of the longest. With no values the rank is still 1,
        // no bin reaches it, and the result is 0.
        const long long wanted = std::max(1LL, (long long)std::ceil(q * double(count)));
        long long seen = 0;
        for (std::size_t b = 0; b < bins.size(); ++b) {
            seen += bins[b];
            if (seen >= wanted)
                return double(b + 1) / 100;
        }
        return 0;
    }
    void clear()
    {
        std::fill(bins.begin(), bins.end(), 0);
        count = 0;
    }
};

// Ticks as the program runs and arms them, each one timed.
struct TimedTicks {
    Run& run;
    Durations work_ms;
    Durations between_ms;
    // The clock's zero point stands for "no tick yet", so the first tick records no gap. `clear`
    // leaves it alone, so the first gap after a clear is counted from the last tick before it.
    Clock::time_point last_end{};

    // Takes the place of whatever the three timers were connected to, so it must be made after
    // run_on_port has set them up. The new connections hold `this` and are not undone here: no
    // event loop may run on these timers once this object is gone.
    explicit TimedTicks(Run& r) : run(r)
    {
        for (QTimer* timer : {run.tick, run.poll, run.frame}) {
            QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
            QObject::connect(timer, &QTimer::timeout, [this] { tick(); });
        }
    }
    void tick()
    {
        // The gap runs from the end of the last tick to the start of this one, so work and gaps do
        // not overlap: what the event loop does in between, painting included, falls in the gap.
        const auto begin = Clock::now();
        if (last_end != Clock::time_point{})
            between_ms.add(std::chrono::duration<double, std::milli>(begin - last_end).count());
        run_tick(run);
        last_end = Clock::now();
        work_ms.add(std::chrono::duration<double, std::milli>(last_end - begin).count());
    }
    void clear()
    {
        work_ms.clear();
        between_ms.clear();
    }
};

// How long an event from outside (a click, say) waits for the event loop:
// another thread posts one at irregular times and its wait is noted.
struct LoopProbe {
    // Filled by calls that run on the event loop's thread, not by the posting thread, so it needs
    // no lock when read there.
    Durations waits_ms;
    std::atomic<bool> going{true};
    std::thread poster;
    LoopProbe()
    {
        poster = std::thread([this] {
            for (int i = 0; going; ++i) {
                // Pauses of 13, 20, 27, 17 ms and so on, within 13 to 29 ms: an even pause could
                // fall in step with the ticks and meet the loop at one phase again and again.
                std::this_thread::sleep_for(std::chrono::milliseconds(13 + (i * 7) % 17));
                const auto posted = Clock::now();
                // Queued to the application's thread: the call runs when the loop gets to it, so
                // the time since `posted` is the wait a click would have had.
                QMetaObject::invokeMethod(qApp, [this, posted] {
                    waits_ms.add(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                }, Qt::QueuedConnection);
            }
        });
    }
    ~LoopProbe()
    {
        // The thread is joined before the queue is emptied, so no further call can be posted after
        // the delivery below. Joining waits out the current pause. This must run on the
        // application's thread, as the calls are delivered there.
        going = false;
        poster.join();
        // Calls still queued refer to this probe: deliver them while it lives.
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    }
};

// Whether data_x.txt holds the device's lines 0 .. count - 1, each once, in
// order (the simulated device numbers them in X's last nine digits).
QString check_every_line(long count)
{
    QFile file("data_x.txt");
    if (!file.open(QIODevice::ReadOnly))
        return "no data_x.txt";
    long expected = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const double x = line.split('\t').value(1).toDouble();
        const long long index = std::llround(std::fabs(x) * 1e12) % 1000000000;
        if (index != expected % 1000000000)
            return QString("record %1 holds line %2").arg(expected + 1).arg(index);
        ++expected;
    }
    return expected == count ? QString("every line recorded once, in order")
                             : QString("%1 of %2 lines recorded").arg(expected).arg(count);
}

void row(const char* what, const QString& figure)
{
    std::printf("| %s | %s |\n", what, qPrintable(figure));
    // Flushed row by row, so that the finished figures can be read during a long run even when the
    // output goes to a file or a pipe.
    std::fflush(stdout);
}

void while_stopped()
{
    Bench bench;
    PseudoTerminal device = open_pseudo_terminal();
    bench.window = run_on_port(bench.run, device.path, bench.null_echo, bench.messages);
    settle_events(300);
    long ticks = 0;
    // Added beside the program's own connection, not in its place, so the ticks counted here do
    // their usual work.
    QObject::connect(bench.run.tick, &QTimer::timeout, [&ticks] { ++ticks; });
    const double cpu_before = cpu_seconds();
    const auto start = Clock::now();
    run_events_for(5000);
    const double elapsed = seconds_since(start);
    row("ticks while stopped, the device quiet (5 s)", QString("%1 ticks/s").arg(double(ticks) / elapsed, 0, 'f', 0));
    // CPU time over elapsed time: 0.05 s in 5 s is 1 %. Several busy threads together can pass 100
    // %.
    row("CPU while stopped", QString("%1 % of one core").arg(100 * (cpu_seconds() - cpu_before) / elapsed, 0, 'f', 1));
    row("resident memory while stopped", QString("%1 MB").arg(memory_mb("VmRSS:"), 0, 'f', 1));
    close_pseudo_terminal(device);
}

void closed_loop(long memory_samples)
{
    Bench bench;
    QProcess sim;
    std::string port;
    if (!start_sim(sim, {"--rate", "0"}, port)) {
        row("closed-loop rate", "accel-sim did not start");
        return;
    }
    bench.window = run_on_port(bench.run, port, bench.null_echo, bench.messages);
    // Time each tick's own work, and the event loop's time between ticks.
    TimedTicks ticks(bench.run);
    press_start(bench.run);
    // The first second is left out: the counters are read and the tick times cleared after it, so
    // the figures describe the steady state.
    run_events_for(1000);
    const long before = bench.run.windows.plotno;
    const long frames_before = bench.run.views.time.frames;
    const long full_before = bench.run.views.time.full_replots;
    ticks.clear();
    const auto start = Clock::now();
    run_events_for(10000);
    const double elapsed = seconds_since(start);
    const double rate = double(bench.run.windows.plotno - before) / elapsed;
    // A rate of 25000 samples a second reads as 25.00, that is 25 samples for every millisecond.
    row("closed-loop rate (device as fast as the port takes it, 10 s)",
        QString("%1 samples/s = %2 x one sample a millisecond").arg(rate, 0, 'f', 0).arg(rate / 1000, 0, 'f', 2));
    row("closed loop: window paints / full redraws of the panels per second",
        QString("%1 / %2 (at most %3 frames a second)")
            .arg(double(bench.run.views.time.frames - frames_before) / elapsed, 0, 'f', 1)
            .arg(double(bench.run.views.time.full_replots - full_before) / elapsed, 0, 'f', 1)
            .arg(1000.0 / bench.run.views.time.frame_ms, 0, 'f', 0));
    row("closed loop: tick work median / 99.9th percentile / longest; median time between ticks",
        QString("%1 / %2 / %3 ms (budget %4 ms); %5 ms")
            .arg(ticks.work_ms.at(0.5), 0, 'f', 3)
            .arg(ticks.work_ms.at(0.999), 0, 'f', 2)
            .arg(ticks.work_ms.at(1.0), 0, 'f', 2)
            .arg(tick_budget_ms, 0, 'f', 0)
            .arg(ticks.between_ms.at(0.5), 0, 'f', 3));

    QStringList rss;
    // For 100000 samples the marks are 20000, 50000 and 100000. The run has already gone on for
    // some 11 s, so a mark may be behind it; then the reading is taken at once, which is why the
    // row prints the count actually reached. Each mark is given 15 minutes at most.
    for (long mark : {memory_samples / 5, memory_samples / 2, memory_samples}) {
        run_events_until([&] { return bench.run.windows.plotno >= mark; }, 900000);
        rss << QString("%1 MB at %2 (%3 MB waiting)")
                   .arg(memory_mb("VmRSS:"), 0, 'f', 1)
                   .arg(bench.run.windows.plotno)
                   .arg(double(untaken_bytes(bench.run.link)) / (1 << 20), 0, 'f', 1);
    }
    row("resident memory in the closed loop", rss.join(", "));
    // The kernel keeps this peak for the life of the process, so it covers the measurements made
    // before this one too.
    row("peak resident memory", QString("%1 MB after %2 samples").arg(memory_mb("VmHWM:"), 0, 'f', 1).arg(bench.run.windows.plotno));
    const QString said = QString::fromStdString(bench.messages.str()).trimmed();
    row("backlog message", said.isEmpty() ? QString("none") : "\"" + said + "\"");
    sim.terminate();
    sim.waitForFinished(5000);
}

// A device sending `rate` lines a second for `seconds`, measuring from the
// start; the logs on the share if one is given.
void stream(int rate, int seconds, Share* share = nullptr)
{
    if (share && !share->mounted) {
        row("logs on a share", "skipped: stall-fs cannot mount here");
        return;
    }
    // Makes the mounted folder the current directory. The share must outlive this object: a mount
    // that is still some process's current directory cannot be unmounted, and Bench leaves it on
    // destruction.
    Bench bench(share ? share->mount_point.path() : QString());
    QProcess sim;
    std::string port;
    const long count = long(rate) * seconds;
    const QString what = QString("%1 lines/s stream%2, %3 s%4")
                             .arg(rate)
                             .arg(rate == 443 ? " (115200 baud)" : rate == 4000 ? " (the sensor's full rate)" : "")
                             .arg(seconds)
                             .arg(share ? ", logs on the share" : "");
    if (!start_sim(sim, {"--rate", QString::number(rate), "--count", QString::number(count), "--delay", "1"}, port)) {
        row(qPrintable(what), "accel-sim did not start");
        return;
    }
    bench.window = run_on_port(bench.run, port, bench.null_echo, bench.messages);
    TimedTicks ticks(bench.run);
    press_start(bench.run);
    const double cpu_before = cpu_seconds();
    const auto start = Clock::now();
    // The device's standard error, gathered in pieces. Its first complete line is taken as the end
    // of the sending and ends the measuring below.
    QByteArray report;
    std::vector<double> rss_mb;
    std::vector<double> cpu_percent;  // over each period between memory samples
    {
        LoopProbe probe;
        // The first memory reading is due at once. A CPU figure needs an earlier mark to count
        // from, so those start with the second reading: at a period of 10 s, memory is read at 0,
        // 10, 20 s and CPU covers 0 to 10, 10 to 20.
        double next_rss = 0;
        double cpu_mark = cpu_before;
        const double period = seconds >= 300 ? 60 : 10;
        run_events_until([&] {
            report += sim.readAllStandardError();
            if (seconds_since(start) >= next_rss) {
                rss_mb.push_back(memory_mb("VmRSS:"));
                if (next_rss > 0) {
                    const double cpu = cpu_seconds();
                    cpu_percent.push_back(100 * (cpu - cpu_mark) / period);
                    cpu_mark = cpu;
                }
                next_rss += period;
            }
            return report.contains('\n');
        }, (seconds + 60) * 1000);
        row(qPrintable(QString("while %1 lines/s stream: tick work median / 99.9th percentile / longest").arg(rate)),
            QString("%1 / %2 / %3 ms")
                .arg(ticks.work_ms.at(0.5), 0, 'f', 3)
                .arg(ticks.work_ms.at(0.999), 0, 'f', 2)
                .arg(ticks.work_ms.at(1.0), 0, 'f', 2));
        row(qPrintable(QString("while %1 lines/s stream: an event from outside (a click) waits for the loop").arg(rate)),
            QString("median %1 ms, 99th percentile %2 ms, longest %3 ms (%4 events)")
                .arg(probe.waits_ms.at(0.5), 0, 'f', 2)
                .arg(probe.waits_ms.at(0.99), 0, 'f', 2)
                .arg(probe.waits_ms.at(1.0), 0, 'f', 2)
                .arg(probe.waits_ms.count));
    }
    const double elapsed = seconds_since(start);
    const double cpu_share = (cpu_seconds() - cpu_before) / elapsed;
    // Both backlogs are read before the wait below lets them drain. With 240000 lines sent and
    // 239990 taken, 10 are still waiting in front of the program.
    const long behind = count - bench.run.windows.plotno;
    const std::size_t unlogged = logs_lag(bench.run.recorder).waiting;
    const double frames = double(bench.run.views.time.frames) / elapsed;
    // Every line must be taken and every sample written before the log is counted and checked;
    // otherwise lines still on their way would be reported as missing.
    run_events_until([&] { return bench.run.windows.plotno >= count && logs_lag(bench.run.recorder).waiting == 0; },
                     60000);
    row(qPrintable(what), QString("%1 sent, %2 recorded in each log (%3), %4 lines waiting to be taken and %5 samples"
                                  " waiting for the logs when the last was sent")
                              .arg(count)
                              .arg(lines_in("data_x.txt"))
                              .arg(check_every_line(count))
                              .arg(behind)
                              .arg(unlogged));
    QStringList memory;
    for (double mb : rss_mb)
        memory << QString::number(mb, 'f', 1);
    row(qPrintable(QString("resident memory while measuring %1 lines/s, every %2 s (MB)").arg(rate).arg(seconds >= 300 ? 60 : 10)),
        memory.join(", "));
    if (seconds >= 300) {
        QStringList cpu;
        for (double percent : cpu_percent)
            cpu << QString::number(percent, 'f', 1);
        // A sorted copy, because the row lists the minutes in the order they passed. With an even
        // number of them the median shown is the upper of the two in the middle.
        std::vector<double> sorted = cpu_percent;
        std::sort(sorted.begin(), sorted.end());
        row(qPrintable(QString("CPU while measuring %1 lines/s, each minute (% of one core)").arg(rate)),
            cpu.join(", ")
                + (sorted.empty() ? QString()
                                  : QString(" (median %1, highest %2)").arg(sorted[sorted.size() / 2], 0, 'f', 1)
                                        .arg(sorted.back(), 0, 'f', 1)));
    }
    row("the device's own report", QString::fromLocal8Bit(report).trimmed());
    row(qPrintable(QString("CPU / window paints per second while measuring %1 lines/s").arg(rate)),
        QString("%1 % of one core / %2").arg(100 * cpu_share, 0, 'f', 1).arg(frames, 0, 'f', 1));
    sim.terminate();
    sim.waitForFinished(5000);
}

// Notes when each record of a log can be read by another program.
struct LogWatch {
    std::vector<Clock::time_point> stamps;
    std::atomic<bool> going{true};
    std::thread watcher;
    // The thread keeps the pointer, so the name must stay valid as long as the watch, as a string
    // literal does. The file must already exist: it is opened and watched once, with no second
    // try.
    explicit LogWatch(const char* name)
    {
        watcher = std::thread([this, name] {
            const int notes = inotify_init1(IN_CLOEXEC);
            inotify_add_watch(notes, name, IN_MODIFY);
            const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
            char buffer[65536];
            while (going) {
                // Woken by a change, or after 50 ms at the latest, so that `going` is looked at
                // again even when the log is quiet.
                pollfd p{notes, POLLIN, 0};
                if (::poll(&p, 1, 50) == 1)
                    [[maybe_unused]] ssize_t n = ::read(notes, buffer, sizeof buffer);
                ssize_t got;
                // Reads on from where the last pass stopped until the end of the file, so each
                // record is stamped once. Records that come in one read get the same time.
                while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
                    const auto now = Clock::now();
                    for (ssize_t i = 0; i < got; ++i) {
                        if (buffer[i] == '\n')
                            stamps.push_back(now);
                    }
                }
            }
            ::close(fd);
            ::close(notes);
        });
    }
    ~LogWatch()
    {
        // The watcher sees this after its current poll, within about 50 ms.
        going = false;
        watcher.join();
    }
};

// Takes a copy, since sorting would lose the caller's order. Of 500 values the median is the one
// at index 250 and the 99th percentile the one at index 495.
QString median_and_p99(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return "none";
    return QString("median %1 ms, 99th percentile %2 ms")
        .arg(ms[ms.size() / 2], 0, 'f', 2)
        .arg(ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], 0, 'f', 2);
}

// The share holds every operation for 3 s while the sensor streams at its
// full rate: what goes on meanwhile, and how soon the logs catch up.
void stall_on_share(Share& share)
{
    if (!share.mounted) {
        row("the share stalled for 3 s", "skipped: stall-fs cannot mount here");
        return;
    }
    Bench bench(share.mount_point.path());
    QProcess sim;
    std::string port;
    const int rate = 4000;
    // 60000 lines, 15 s of sending, so the device is still streaming throughout the stall and for
    // some seconds after it.
    const long count = rate * 15;
    if (!start_sim(sim, {"--rate", QString::number(rate), "--count", QString::number(count), "--delay", "1"}, port)) {
        row("the share stalled for 3 s", "accel-sim did not start");
        return;
    }
    bench.window = run_on_port(bench.run, port, bench.null_echo, bench.messages);
    TimedTicks ticks(bench.run);
    press_start(bench.run);
    run_events_for(1000 + 5000);
    const long taken_before = bench.run.windows.plotno;
    const long frames_before = bench.run.views.time.frames;
    // Cleared right before the stall, so that the longest tick reported belongs to it and not to
    // the start of the run.
    ticks.clear();
    share.stall(true);
    QByteArray report;
    {
        LoopProbe probe;
        run_events_for(3000);
        report += sim.readAllStandardError();
        // At 4000 lines/s a program that keeps pace takes about 12000 samples here. These figures
        // are read before the hold is lifted, as the logs' backlog shrinks from then on.
        const long taken_during = bench.run.windows.plotno - taken_before;
        const long logs_waiting = long(logs_lag(bench.run.recorder).waiting);
        row("while the share is stalled for 3 s at 4000 lines/s: samples taken (echoed and drawn) / window paints /"
            " samples waiting for the logs at its end",
            QString("%1 / %2 / %3").arg(taken_during).arg(bench.run.views.time.frames - frames_before).arg(logs_waiting));
        row("while the share is stalled: tick work longest; an event from outside waits",
            QString("%1 ms; median %2 ms, longest %3 ms").arg(ticks.work_ms.at(1.0), 0, 'f', 2)
                .arg(probe.waits_ms.at(0.5), 0, 'f', 2).arg(probe.waits_ms.at(1.0), 0, 'f', 2));
    }
    share.stall(false);
    const auto released = Clock::now();
    const SampleNumber taken_at_release = bench.run.windows.plotno;
    // New samples keep coming, so the backlog may not reach zero for a long time. It is enough
    // that the oldest sample waiting is later than the last one taken at the release: if that was
    // 36000 and the oldest waiting is 36001, all those of the stall are written.
    run_events_until([&] {
        const LogsLag lag = logs_lag(bench.run.recorder);
        return lag.waiting == 0 || lag.oldest > taken_at_release;
    }, 60000);
    const double catch_up = seconds_since(released);
    run_events_until([&] {
        report += sim.readAllStandardError();
        return report.contains('\n');
    }, 60000);
    run_events_until([&] { return bench.run.windows.plotno >= count && logs_lag(bench.run.recorder).waiting == 0; },
                     60000);
    row("the share stalled for 3 s: every sample taken by its end was in the logs after",
        QString("%1 s; %2 sent, %3 recorded in each log (%4)")
            .arg(catch_up, 0, 'f', 2).arg(count).arg(lines_in("data_x.txt")).arg(check_every_line(count)));
    row("the share stalled for 3 s: the device's own report (1 line = 0.25 ms at 4000 lines/s)",
        QString::fromLocal8Bit(report).trimmed());
    sim.terminate();
    sim.waitForFinished(5000);
}

void latency_at_50(int seconds, SampleNumber page = page_width)
{
    Bench bench;
    PseudoTerminal device = open_pseudo_terminal();
    StampingBuffer stamps;
    std::ostream echo(&stamps);
    bench.window = run_on_port(bench.run, device.path, echo, bench.messages, page);
    settle_events(300);
    press_start(bench.run);
    const int lines = 50 * seconds;
    // Sized before the thread starts, so that the writer fills in elements without the vector ever
    // moving. It is read only after the join.
    std::vector<Clock::time_point> sent(std::size_t(lines), Clock::time_point{});
    std::thread writer([&] {
        // A device's clock is not the computer's: its lines come at every
        // phase of the program's ticks, not at one phase for the whole run.
        std::mt19937 random(50);
        std::uniform_int_distribution<int> phase_us(0, 999);
        const auto start = Clock::now();
        for (int i = 0; i < lines; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * i)
                                          + std::chrono::microseconds(phase_us(random)));
            // Noted before the write, so the latency includes the time the write takes.
            sent[std::size_t(i)] = Clock::now();
            write_bytes(device, "0.012345 -0.023456 0.998765\r\n");
        }
    });
    LogWatch log("data_z.txt");
    run_events_until([&] { return long(stamps.stamps.size()) >= lines; }, (seconds + 30) * 1000);
    writer.join();
    run_events_until([&] { return logs_lag(bench.run.recorder).waiting == 0; }, 10000);
    // An empty backlog does not mean the watcher has read the last records; twice its 50 ms poll
    // gives it time to.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<double> ms;
    // Line i is matched with echo i, which relies on one echoed line for each line sent, in the
    // same order. If some echoes did not come in time, the lines without one are left out.
    for (std::size_t i = 0; i < stamps.stamps.size() && i < sent.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(stamps.stamps[i] - sent[i]).count());
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        row("latency at 50 lines/s", "no line echoed");
    } else {
        row(qPrintable(QString("latency at 50 lines/s, line written to its echo (%1 lines, page of %2)")
                           .arg(ms.size())
                           .arg(page)),
            QString("median %1 ms, 99th percentile %2 ms")
                .arg(ms[ms.size() / 2], 0, 'f', 2)
                .arg(ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], 0, 'f', 2));
    }
    std::vector<double> logged_ms;
    // Matched by position again: record i of the log against echo i, as far as both go.
    for (std::size_t i = 0; i < stamps.stamps.size() && i < log.stamps.size(); ++i)
        logged_ms.push_back(std::chrono::duration<double, std::milli>(log.stamps[i] - stamps.stamps[i]).count());
    row(qPrintable(QString("at 50 lines/s, a record readable in its log after its echo (%1 records)").arg(logged_ms.size())),
        median_and_p99(logged_ms));
    close_pseudo_terminal(device);
}

}

int main(int argc, char** argv)
{
    // Qt is shown the program's name alone, so this program's own options do not reach it.
    // QApplication keeps a reference to the count, which therefore has to outlive it.
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    const bool quick = argc > 1 && QByteArray(argv[1]) == "--quick";
    // An hour at 4000 lines/s, 14400000 lines, and nothing else. Only the first argument is looked
    // at, so the options cannot be combined.
    if (argc > 1 && QByteArray(argv[1]) == "--hour") {
        std::printf("Qt platform: %s\n\n| measure | figure |\n|---|---|\n", qPrintable(QGuiApplication::platformName()));
        stream(4000, 3600);
        return 0;
    }
    std::printf("Qt platform: %s%s\n\n| measure | figure |\n|---|---|\n", qPrintable(QGuiApplication::platformName()),
                quick ? " (quick run: shorter stream, fewer samples)" : "");
    // The stopped program is measured first, before the other runs can add to the process's
    // memory.
    while_stopped();
    closed_loop(quick ? 10000 : 100000);
    stream(443, quick ? 10 : 60);
    stream(4000, quick ? 10 : 60);
    latency_at_50(10);
    latency_at_50(10, 4000);
    {
        // Each measurement gets a share of its own in its own block: it is unmounted at the
        // closing brace, and the next one starts with empty folders.
        Share share(share_delay_us);
        stream(4000, quick ? 10 : 60, &share);
    }
    {
        Share share(share_delay_us);
        stall_on_share(share);
    }
    // The ten-minute stream, 2400000 lines, is long enough for stream to print CPU figures minute
    // by minute. Both --quick and --no-long leave it out.
    if (!quick && !(argc > 1 && QByteArray(argv[1]) == "--no-long"))
        stream(4000, 600);
    return 0;
}
