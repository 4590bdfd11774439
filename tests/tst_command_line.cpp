// The options of accel-plot and accel-sim, as a user or a script gives them:
// none of these may touch the logs, and a bad one is one line and status 2.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Ran {
    int status = -1;
    QString out;
    QString err;
};

Ran run(const char* program_variable, const QStringList& arguments, const QString& directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(qEnvironmentVariable(program_variable), arguments);
    process.closeWriteChannel();
    Ran ran;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return ran;
    }
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(process.readAllStandardError());
    return ran;
}

}

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void accel_plot_data();
    void accel_plot();
    void accel_sim_data();
    void accel_sim();
};

void TestCommandLine::accel_plot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // a part of standard output
    QTest::addColumn<QString>("err");  // all of standard error

    // Used to run the dialogue, and empty the logs, for --help.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--port <PORT>" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "accel-plot 0.1\n" << "";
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
    QTest::newRow("the port without --port") << QStringList{"/dev/ttyUSB0"} << 2 << ""
                                             << "accel-plot: unexpected argument '/dev/ttyUSB0' (the port is given with --port)"
                                                " (accel-plot --help lists the options)\n";
}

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
    QCOMPARE(ran.err, err);
    // The logs are as they were: a run's records outlive a look at --help.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("1\t0.5\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath("data_y.txt")));
}

void TestCommandLine::accel_sim_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("err");

    // Used to be taken, one of them undefined behaviour.
    QTest::newRow("a delay of 1e300 s") << QStringList{"--delay", "1e300"}
                                        << "accel-sim: --delay 1e300: the delay must be a number of seconds from 0 to 86400";
    QTest::newRow("a tiny rate") << QStringList{"--rate", "1e-9"}
                                 << "accel-sim: --rate 1e-9: the rate must be 0 or a number from 0.1 to 1000000";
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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
