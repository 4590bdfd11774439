/*
 * Checks the exact text of two functions: the line said when a serial port cannot be opened, and
 * the list of ports on the machine. Each test is a pair of slots: the one ending in _data fills a
 * table, then its partner runs once per row and compares the whole string. The inputs are made up
 * in the tables, so no serial device is needed.
 */
#include "acquisition/port_listing.h"

#include <QtTest>

// Lets the table hold a vector of ports as a cell, for addColumn and QFETCH.
Q_DECLARE_METATYPE(std::vector<PortDescription>)

class TestPortListing : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs the slots by name, so rename both together.
    void cannot_open_data();
    void cannot_open();
    void listing_data();
    void listing();
};

void TestPortListing::cannot_open_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("line");
    QTest::newRow("a missing port") << "/dev/ttyUSB0"
                                    << "cannot open serial port \"/dev/ttyUSB0\": No such file or directory";
    QTest::newRow("blanks typed around it show") << " /dev/ttyUSB0 "
                                                 << "cannot open serial port \" /dev/ttyUSB0 \": No such file or directory";
    // The test passes the same system reason for every row; with an empty name the function must
    // replace it with its own.
    QTest::newRow("an empty answer") << "" << "cannot open serial port \"\": no port name was given";
}

void TestPortListing::cannot_open()
{
    QFETCH(QString, port);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(cannot_open_line(port.toStdString(), "No such file or directory")), line);
}

void TestPortListing::listing_data()
{
    QTest::addColumn<std::vector<PortDescription>>("ports");
    QTest::addColumn<QString>("text");

    // The fields are filled by position, so their order in the struct matters here.
    const PortDescription ftdi{"/dev/ttyUSB0", "FT232R USB UART", "FTDI",
                               "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
    const PortDescription uno{"/dev/ttyACM0", "Arduino Uno", "Arduino (www.arduino.cc)", ""};
    const PortDescription bare{"/dev/ttyS0", "", "", ""};
    const PortDescription id_only{"/dev/ttyACM1", "", "", "/dev/serial/by-id/usb-1234-if00"};
    // The second and third fields are equal, so the text is expected once: "(CP2102)", not
    // "(CP2102, CP2102)".
    const PortDescription same{"/dev/ttyUSB1", "CP2102", "CP2102", ""};

    QTest::newRow("none") << std::vector<PortDescription>{}
                          << "no serial ports found on this machine: is the device plugged in?\n";
    QTest::newRow("all that is known of each")
        << std::vector<PortDescription>{ftdi, uno}
        << "serial ports on this machine:\n"
           "  /dev/ttyUSB0 (FT232R USB UART, FTDI; also /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0)\n"
           "  /dev/ttyACM0 (Arduino Uno, Arduino (www.arduino.cc))\n";
    QTest::newRow("nothing known but the name") << std::vector<PortDescription>{bare}
                                                << "serial ports on this machine:\n  /dev/ttyS0\n";
    QTest::newRow("a stable name only") << std::vector<PortDescription>{id_only}
                                        << "serial ports on this machine:\n"
                                           "  /dev/ttyACM1 (also /dev/serial/by-id/usb-1234-if00)\n";
    QTest::newRow("maker named like the port") << std::vector<PortDescription>{same}
                                               << "serial ports on this machine:\n  /dev/ttyUSB1 (CP2102)\n";
    std::vector<PortDescription> many;
    QString text = "serial ports on this machine:\n";
    // Eleven ports go in but only ttyS0 to ttyS7 are expected by name; the other 11 - 8 = 3 are
    // counted in the last line.
    for (int i = 0; i < 11; ++i) {
        many.push_back({"/dev/ttyS" + std::to_string(i), "", "", ""});
        if (i < 8)
            text += QString("  /dev/ttyS%1\n").arg(i);
    }
    QTest::newRow("a few lines at most") << many << text + "  and 3 more\n";
}

void TestPortListing::listing()
{
    QFETCH(std::vector<PortDescription>, ports);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(port_listing(ports)), text);
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestPortListing)
#include "tst_port_listing.moc"
