// The options of accel-plot and accel-sim, as a user or a script gives them:
// none of these may touch the logs, and a bad one is one line and status 2.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// What one finished program left behind. A status of -1 means no usable exit code: it timed out,
// crashed or could not be started. The tests expect 0, 1 or 2, so -1 matches none of them.
struct Ran {
    int status = -1;
    QString out;
    QString err;
};

// Takes the name of an environment variable that holds the program's path, not the path itself.
// The program runs inside the given directory, where the tests look for the logs and the lock
// file, so a temporary folder keeps a run away from real records.
Ran run(const char* program_variable, const QStringList& arguments, const QString& directory,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    process.start(qEnvironmentVariable(program_variable), arguments);
    // Closes the program's standard input, so a question it asks meets end of input instead of
    // waiting for an answer until the time limit.
    process.closeWriteChannel();
    Ran ran;
    // False after 30 seconds, and also when the program could not be started. Either way the
    // untouched Ran goes back, with status -1 and empty texts; whatever was printed until then is
    // dropped. The second wait lets the killed process end before its QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return ran;
    }
    // After a crash the exit code means nothing, so it is replaced by -1 rather than compared by
    // accident with an expected status.
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(process.readAllStandardError());
    return ran;
}

}

// Qt Test calls each slot whose name ends in _data first, then the slot of the same name without
// the ending once for every row. The slots share no members: each makes its own temporary folder,
// so their order does not matter.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void accel_plot_data();
    void accel_plot();
    void accel_sim_version();
    void accel_sim_data();
    void accel_sim();
    void accel_sim_sends_a_file_line_by_line();
    void the_lock_on_the_folder_data();
    void the_lock_on_the_folder();
    void no_display_is_said_in_one_line_data();
    void no_display_is_said_in_one_line();
};

void TestCommandLine::accel_plot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Looked for anywhere in the output. An empty text is found in any output, so the rows that
    // leave it empty check nothing about standard output.
    QTest::addColumn<QString>("out");  // a part of standard output
    QTest::addColumn<QString>("err");  // all of standard error

    // Used to run the dialogue, and empty the logs, for --help.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--port <PORT>" << "";
    // Used to say "Usage: <executable_name> [options]".
    QTest::newRow("--help names the program") << QStringList{"--help"} << 0 << "Usage: accel-plot [options]" << "";
    // Used to be taken, then refused as a port with exit status 1 and a list of ports.
    QTest::newRow("an empty --port") << QStringList{"--port", ""} << 2 << ""
                                     << "accel-plot: --port: no port name was given (accel-plot --help lists the options)\n";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "accel-plot 0.1\n" << "";
    // The machine may have ports or none. This part fits both "serial ports on this machine:" and
    // "no serial ports found"; accel_plot() then checks how the output begins.
    QTest::newRow("--list-ports") << QStringList{"--list-ports"} << 0 << "serial port" << "";
    QTest::newRow("an unknown option") << QStringList{"--fast"} << 2 << ""
                                       << "accel-plot: Unknown option 'fast'. (accel-plot --help lists the options)\n";
    QTest::newRow("--port without its value") << QStringList{"--port"} << 2 << ""
                                              << "accel-plot: Missing value after '--port'. (accel-plot --help lists the options)\n";
    QTest::newRow("a baud rate that is not a number") << QStringList{"--baud", "fast"} << 2 << ""
                                                      << "accel-plot: --baud fast: This is not a number. (accel-plot --help lists the options)\n";
    QTest::newRow("a baud rate no port takes")
        << QStringList{"--baud", "0"} << 2 << ""
        << "accel-plot: --baud 0: the baud rate must be a positive whole number up to 12000000 (accel-plot --help lists the options)\n";
    // The common end of the messages, led by a space since each row supplies the text up to its
    // colon: "accel-plot: --y-range 0:" + " the y range is ...".
    const QString range = " the y range is a number of g from 0.001 to 1000 (accel-plot --help lists the options)\n";
    QTest::newRow("--y-range not a number") << QStringList{"--y-range", "wide"} << 2 << "" << "accel-plot: --y-range wide:" + range;
    QTest::newRow("--y-range 0") << QStringList{"--y-range", "0"} << 2 << "" << "accel-plot: --y-range 0:" + range;
    // The message expected is the one about the range, so -10 has to be read as the value of
    // --y-range, not as an option of its own.
    QTest::newRow("--y-range negative") << QStringList{"--y-range", "-10"} << 2 << "" << "accel-plot: --y-range -10:" + range;
    QTest::newRow("--y-range too wide") << QStringList{"--y-range", "1e6"} << 2 << "" << "accel-plot: --y-range 1e6:" + range;
    // Comparisons with nan are false, so a test for "below 0.001 or above 1000" alone would let it
    // through.
    QTest::newRow("--y-range nan") << QStringList{"--y-range", "nan"} << 2 << "" << "accel-plot: --y-range nan:" + range;
    QTest::newRow("--help names --y-range") << QStringList{"--help"} << 0 << "--y-range <G>" << "";
    const QString page = " a page is a whole number of samples from 10 to 10000000 (accel-plot --help lists the options)\n";
    QTest::newRow("--page not a number") << QStringList{"--page", "long"} << 2 << "" << "accel-plot: --page long:" + page;
    QTest::newRow("--page not whole") << QStringList{"--page", "400.5"} << 2 << "" << "accel-plot: --page 400.5:" + page;
    // One below the shortest page; the next row is one above the longest, 10000000.
    QTest::newRow("--page too short") << QStringList{"--page", "9"} << 2 << "" << "accel-plot: --page 9:" + page;
    QTest::newRow("--page too long") << QStringList{"--page", "10000001"} << 2 << "" << "accel-plot: --page 10000001:" + page;
    // Twenty digits, more than an unsigned 64-bit number holds (18446744073709551615). A failed
    // conversion must give the same message as a page that is merely too long.
    QTest::newRow("--page past 64 bits") << QStringList{"--page", "99999999999999999999"} << 2 << ""
                                         << "accel-plot: --page 99999999999999999999:" + page;
    QTest::newRow("--help names --page") << QStringList{"--help"} << 0 << "--page <N>" << "";
    const QString average = " the spectrum averages a number of seconds from 1 to 3600 (accel-plot --help lists the options)\n";
    QTest::newRow("--average 0") << QStringList{"--average", "0"} << 2 << "" << "accel-plot: --average 0:" + average;
    QTest::newRow("--average of more than an hour") << QStringList{"--average", "3601"} << 2 << ""
                                                    << "accel-plot: --average 3601:" + average;
    // 5 is a valid number of seconds, so only the pairing of the two options can be the reason for
    // the refusal.
    QTest::newRow("--average in review") << QStringList{"--review", "--average", "5"} << 2 << ""
        << "accel-plot: --average is not for --review: it reads no port (accel-plot --help lists the options)\n";
    // 3000 is inside 256 to 65536 but falls between 2048 and 4096, so the range alone would accept
    // it.
    QTest::newRow("a live --segment not a power of two") << QStringList{"--segment", "3000"} << 2 << ""
        << "accel-plot: --segment 3000: a segment is a power of two of samples from 256 to 65536 (accel-plot --help lists"
           " the options)\n";
    QTest::newRow("two views at once") << QStringList{"--spectrum", "--spectrogram"} << 2 << ""
        << "accel-plot: --spectrum and --spectrogram are two views: give one (accel-plot --help lists the options)\n";
    QTest::newRow("--help names the views") << QStringList{"--help"} << 0 << "--spectrogram " << "";
    QTest::newRow("the port without --port") << QStringList{"/dev/ttyUSB0"} << 2 << ""
                                             << "accel-plot: unexpected argument '/dev/ttyUSB0' (the port is given with --port)"
                                                " (accel-plot --help lists the options)\n";
}

// Puts a log from an earlier run in the folder, runs the program there with the row's arguments,
// and checks the status, both outputs and that the folder's logs are unchanged.
void TestCommandLine::accel_plot()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QFile log(dir.filePath("data_x.txt"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("1\t0.5\n");
    log.close();

    const Ran ran = run("ACCEL_PLOT", arguments, dir.path());
    QCOMPARE(ran.status, status);
    QVERIFY2(ran.out.contains(out), qPrintable(ran.out));
    if (QTest::currentDataTag() == QString("--list-ports"))
        QVERIFY2(ran.out.startsWith("serial ports on this machine:\n") || ran.out.startsWith("no serial ports found"),
                 qPrintable(ran.out));
    // Compared whole, so the rows with status 0 also require that nothing at all is printed on
    // standard error.
    QCOMPARE(ran.err, err);
    // The logs are as they were: a run's records outlive a look at --help.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("1\t0.5\n"));
    // This file was not there before the run; finding it would mean that the program had opened
    // its logs.
    QVERIFY(!QFileInfo::exists(dir.filePath("data_y.txt")));
}

// accel-sim --version used to be refused as an unknown option.
void TestCommandLine::accel_sim_version()
{
    QTemporaryDir dir;
    const Ran ran = run("ACCEL_SIM", {"--version"}, dir.path());
    QCOMPARE(ran.status, 0);
    QCOMPARE(ran.out, QString("accel-sim 0.1\n"));
    QCOMPARE(ran.err, QString());
}

void TestCommandLine::accel_sim_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Without the closing hint " (accel-sim --help lists the options)" and the line end, which
    // accel_sim() adds to every row.
    QTest::addColumn<QString>("err");

    // Used to be taken, one of them undefined behaviour.
    QTest::newRow("a delay of 1e300 s") << QStringList{"--delay", "1e300"}
                                        << "accel-sim: --delay 1e300: the delay must be a number of seconds from 0 to 86400";
    // Positive and finite, but under 0.1: of the values below that limit only 0 itself is
    // accepted.
    QTest::newRow("a tiny rate") << QStringList{"--rate", "1e-9"}
                                 << "accel-sim: --rate 1e-9: the rate must be 0 or a number from 0.1 to 1000000";
    // The empty value still has its place in the message, hence the space before the colon in
    // "--rate :".
    QTest::newRow("an empty rate") << QStringList{"--rate", ""}
                                   << "accel-sim: --rate : the rate must be 0 or a number from 0.1 to 1000000";
    QTest::newRow("nan") << QStringList{"--rate", "nan"}
                         << "accel-sim: --rate nan: the rate must be 0 or a number from 0.1 to 1000000";
    QTest::newRow("inf") << QStringList{"--delay", "inf"}
                         << "accel-sim: --delay inf: the delay must be a number of seconds from 0 to 86400";
    QTest::newRow("a negative count") << QStringList{"--count", "-1"}
                                      << "accel-sim: --count -1: the count must be a whole number, 0 or more";
    QTest::newRow("half a line") << QStringList{"--count", "1.5"}
                                 << "accel-sim: --count 1.5: the count must be a whole number, 0 or more";
    QTest::newRow("an unknown option") << QStringList{"--fast"} << "accel-sim: unknown option --fast";
    QTest::newRow("a missing value") << QStringList{"--rate"} << "accel-sim: --rate needs a value";
}

void TestCommandLine::accel_sim()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const Ran ran = run("ACCEL_SIM", arguments, dir.path());
    QCOMPARE(ran.status, 2);
    QCOMPARE(ran.out, QString());
    QCOMPARE(ran.err, err + " (accel-sim --help lists the options)\n");
}

// accel-sim --file used to send the whole file at once, whatever --rate,
// and say "sent 0 lines" after it.
void TestCommandLine::accel_sim_sends_a_file_line_by_line()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("lines.txt");
    // Four lines, each a different case: two end in CR LF, one is no reading and ends in LF alone,
    // and the last has no line end. All must arrive byte for byte.
    const QByteArray bytes = "1 0.5 -1\r\n2 0.5 -1\r\nnot a reading\n3 0.5 -1";
    {
        // The inner block closes the file, and so writes out its buffer, before accel-sim opens
        // it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const QString link = dir.filePath("port");
    QProcess sim;
    sim.start(qEnvironmentVariable("ACCEL_SIM"), {"--file", file, "--rate", "50", "--link", link});
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(link); }, 20000));
    // O_NOCTTY keeps the opened terminal from becoming the test's controlling terminal.
    const int port = ::open(link.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY);
    QVERIFY(port >= 0);
    // A terminal in its usual mode turns CR into LF and holds back a line until its end arrives.
    // The two CRs would be changed and the last line, which has no end, would not be delivered, so
    // raw mode is set before the first read.
    termios raw {};
    QCOMPARE(tcgetattr(port, &raw), 0);
    cfmakeraw(&raw);
    QCOMPARE(tcsetattr(port, TCSANOW, &raw), 0);
    QByteArray got;
    // The read is made only when poll reports data within 10 ms, so it cannot block and the 20
    // second limit holds. Bytes beyond the expected number stay in the buffer and make the
    // comparison below fail.
    QVERIFY(QTest::qWaitFor([&] {
        pollfd ready{port, POLLIN, 0};
        char buffer[256];
        if (::poll(&ready, 1, 10) == 1 && (ready.revents & POLLIN)) {
            const ssize_t n = ::read(port, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
        }
        return got.size() >= bytes.size();
    }, 20000));
    QCOMPARE(got, bytes);
    // Said once the file's last line is sent, before the reader goes.
    QByteArray said;
    QVERIFY(QTest::qWaitFor([&] {
        said += sim.readAllStandardError();
        return said.contains("accel-sim: sent ");
    }, 20000));
    // The count covers the line that is no reading and the one without a line end. Starting with
    // this text also means that nothing was reported before it.
    QVERIFY2(said.startsWith("accel-sim: sent 4 lines;"), said.constData());
    sim.terminate();
    QVERIFY(sim.waitForFinished(20000));
    ::close(port);
}

// What stands at .accel-plot.lock before the program starts.
enum class LockFile { held, no_locks_here, link, dangling_link, folder };
Q_DECLARE_METATYPE(LockFile)

void TestCommandLine::the_lock_on_the_folder_data()
{
    QTest::addColumn<LockFile>("lock_file");
    // Whether the run gets past the lock to its first question. Both kinds of run end with status
    // 1, so the status cannot tell them apart.
    QTest::addColumn<bool>("goes_on");
    QTest::addColumn<QString>("err");
    const QString not_a_file = "cannot lock this folder against a second run: .accel-plot.lock is not a regular file"
                               " (a link, a folder or a device); remove it and start again\n";
    // 4242 is the text the test writes into the lock file, not its own process number: the message
    // must take it from the file.
    QTest::newRow("held by another process") << LockFile::held << false
                                             << "another accel-plot is recording in this folder (process 4242)\n";
    // Used to be read as held, naming an old run's process, every time.
    QTest::newRow("no locks here (ENOLCK, NFS without a lock manager)")
        << LockFile::no_locks_here << true
        << "cannot lock this folder against a second run: No locks available\nend of input: no serial port given\n";
    // Used to be followed: the file it pointed to was emptied and overwritten.
    QTest::newRow("a symbolic link") << LockFile::link << false << not_a_file;
    QTest::newRow("a link to nothing") << LockFile::dangling_link << false << not_a_file;
    QTest::newRow("a folder") << LockFile::folder << false << not_a_file;
}

// Standard input is empty: a run that goes on ends at the first question.
void TestCommandLine::the_lock_on_the_folder()
{
    QFETCH(LockFile, lock_file);
    QFETCH(bool, goes_on);
    QFETCH(QString, err);
    QTemporaryDir dir;
    // A second folder for what the links point to, so that a write through a link can be told from
    // one in the program's own folder.
    QTemporaryDir elsewhere;
    const QString lock_path = dir.filePath(".accel-plot.lock");
    const QString target = elsewhere.filePath("precious.txt");
    QFile precious(target);
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.write("precious\n");
    precious.close();
    QFile log(dir.filePath("data_x.txt"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("1\t0.5\n");
    log.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Stays -1 unless this test holds the lock. The descriptor must remain open while the program
    // runs, because closing it releases the lock.
    int held_fd = -1;
    switch (lock_file) {
    case LockFile::held:
        held_fd = ::open(qPrintable(lock_path), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(held_fd >= 0);
        QCOMPARE(::write(held_fd, "4242\n", 5), ssize_t(5));
        // A flock lock belongs to the open file description, so the program's own opening of the
        // same file conflicts with it. O_CLOEXEC above keeps this descriptor from being inherited
        // by the program.
        QCOMPARE(::flock(held_fd, LOCK_EX | LOCK_NB), 0);
        break;
    case LockFile::no_locks_here:
        // Set in the environment of the child only; the test process keeps its own working flock.
        environment.insert("LD_PRELOAD", qEnvironmentVariable("FLOCK_ENOLCK"));
        // A sanitizer build wants its runtime first; this library asks for no checks.
        environment.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        break;
    case LockFile::link:
        QVERIFY(QFile::link(target, lock_path));
        break;
    case LockFile::dangling_link:
        // The target does not exist. Opening the link with O_CREAT would create it, which the last
        // check of this test would notice.
        QVERIFY(QFile::link(elsewhere.filePath("nothing.txt"), lock_path));
        break;
    case LockFile::folder:
        QVERIFY(QDir(dir.path()).mkdir(".accel-plot.lock"));
        break;
    }

    const Ran ran = run("ACCEL_PLOT", {}, dir.path(), environment);
    if (held_fd >= 0)
        ::close(held_fd);
    QCOMPARE(ran.status, 1);
    // Qt may print its own QStandardPaths lines, depending on the machine's environment, so they
    // are taken out before the comparison. Splitting and joining at the line ends keeps the final
    // one: "a\n" becomes "a" and "" and then "a\n" again.
    QStringList said = ran.err.split('\n');
    said.removeIf([](const QString& line) { return line.startsWith("QStandardPaths"); });
    QCOMPARE(said.join('\n'), err);
    // The question must appear when the run goes on, and must be absent when the lock stops it.
    QCOMPARE(ran.out.contains("Enter your COM port number"), goes_on);
    // Nothing was touched: the logs, nor anything a link points to.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("1\t0.5\n"));
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("precious\n"));
    QVERIFY(!QFileInfo::exists(elsewhere.filePath("nothing.txt")));
}

void TestCommandLine::no_display_is_said_in_one_line_data()
{
    QTest::addColumn<QString>("display");  // empty: not set
    QTest::addColumn<QString>("err");
    QTest::newRow("DISPLAY not set") << "" << "no display: DISPLAY is not set\n";
    QTest::newRow("a display that is not there") << ":987" << "cannot connect to display :987\n";
}

// Used to abort (status 134) with Qt's "Reinstalling the application may fix
// this problem", which is untrue.
void TestCommandLine::no_display_is_said_in_one_line()
{
    QFETCH(QString, display);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Any of these inherited from the session could lead Qt to a working display or to a platform
    // that needs none, and the failure under test would not happen.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        environment.remove(name);
    if (!display.isEmpty())
        environment.insert("DISPLAY", display);
    const Ran ran = run("ACCEL_PLOT", {}, dir.path(), environment);
    QCOMPARE(ran.status, 1);
    // Nothing is filtered here, so a further line from Qt would fail the test too.
    QCOMPARE(ran.err, err);
    // The run must fail before it creates its logs.
    QVERIFY(!QFileInfo::exists(dir.filePath("data_x.txt")));
}

// Without a GUI application object the test itself needs no display; the programs it starts are
// separate processes.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
