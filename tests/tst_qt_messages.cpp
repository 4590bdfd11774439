// Qt's own messages through the program's message path, and the one line
// said when Qt cannot go on.
#include "console/console_out.h"
#include "main/qt_messages.h"

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

class TestQtMessages : public QObject {
    Q_OBJECT
private slots:
    void why_qt_cannot_go_on_data();
    void why_qt_cannot_go_on();
    void a_working_fallback_is_not_shown();
    void a_warning_never_waits_for_a_full_console();
};

void TestQtMessages::why_qt_cannot_go_on_data()
{
    QTest::addColumn<bool>("no_connection");
    QTest::addColumn<QString>("display");  // "-": not set
    QTest::addColumn<QString>("said");
    const QString qt = "This application failed to start because no Qt platform plugin could be initialized."
                       " Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: xcb.";
    QTest::newRow("DISPLAY not set") << true << "-" << "no display: DISPLAY is not set";
    QTest::newRow("DISPLAY empty") << true << "" << "no display: DISPLAY is not set";
    QTest::newRow("a display that is not there") << true << ":7" << "cannot connect to display :7";
    QTest::newRow("anything else: Qt's first line")
        << false << ":0" << "the window cannot be opened: " + qt.section('\n', 0, 0);
}

void TestQtMessages::why_qt_cannot_go_on()
{
    QFETCH(bool, no_connection);
    QFETCH(QString, display);
    QFETCH(QString, said);
    const std::string text = "This application failed to start because no Qt platform plugin could be initialized."
                             " Reinstalling the application may fix this problem.\n\nAvailable platform plugins are: xcb.";
    const std::string shown = display.toStdString();
    QCOMPARE(QString::fromStdString(::why_qt_cannot_go_on(text, no_connection, display == "-" ? nullptr : shown.c_str())),
             said);
}

// Every run without XDG_RUNTIME_DIR printed it, and Qt goes on well.
void TestQtMessages::a_working_fallback_is_not_shown()
{
    QVERIFY(!worth_showing("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'"));
    QVERIFY(worth_showing("QStandardPaths: wrong permissions on runtime directory /run/user/1000, 0755 instead of 0700"));
}

// Qt's warnings used to be written with a blocking write from the event
// thread: a console paused or a pipe full held the program up.
void TestQtMessages::a_warning_never_waits_for_a_full_console()
{
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    char block[4096] = {};
    while (::write(ends[1], block, sizeof block) > 0) {
    }
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) & ~O_NONBLOCK);  // as a console's is
    {
        ConsoleOut out;
        open_console_out(out, ends[1], 64 * 1024);
        catch_qt_messages();
        route_qt_messages(&out);
        for (int k = 0; k < 5000; ++k)
            qWarning("a warning %d", k);  // returns: it would hang here if it waited
        route_qt_messages(nullptr);
        qInstallMessageHandler(nullptr);
        QVERIFY(out.dropped > 0);  // past the bound, counted, not waited for
        // The console takes lines again: the first warnings come, whole.
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        while (::read(ends[0], block, sizeof block) > 0) {
        }
        write_pending(out);
        std::string got;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, std::size_t(n));
        QVERIFY2(got.rfind("a warning 0\na warning 1\n", 0) == 0, got.substr(0, 80).c_str());
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

QTEST_GUILESS_MAIN(TestQtMessages)
#include "tst_qt_messages.moc"
