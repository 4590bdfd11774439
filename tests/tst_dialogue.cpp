#include "main/dialogue.h"

#include <QtTest>

#include <sstream>

namespace {

const std::string ask_port = "Enter your COM port number: (Example format: COM3)\nCOM port number: ";
const std::string ask_rate = "Enter your Baud Rate: (Example format: 9600)\nBaud Rate:";

}

class TestDialogue : public QObject {
    Q_OBJECT
private slots:
    void dialogue_data();
    void dialogue();
    void baud_rate_data();
    void baud_rate();
};

void TestDialogue::dialogue_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("rate");

    QTest::newRow("good run") << "/dev/ttyUSB0\n9600\n"
                              << QString::fromStdString(ask_port + ask_rate) << "" << true << "/dev/ttyUSB0" << 9600;
    QTest::newRow("baud with blanks around") << "COM3\n 9600 \n"
                                             << QString::fromStdString(ask_port + ask_rate) << "" << true << "COM3" << 9600;
    QTest::newRow("port name kept exactly, blanks included") << " my port \n115200\n"
                                                             << QString::fromStdString(ask_port + ask_rate) << "" << true
                                                             << " my port " << 115200;
    QTest::newRow("not a number, then a number")
        << "/dev/ttyACM0\nfast\n9600x\n19200\n"
        << QString::fromStdString(ask_port + ask_rate + "This is not a number.\n" + ask_rate
                                  + "This is not a number.\n" + ask_rate)
        << "" << true << "/dev/ttyACM0" << 19200;
    QTest::newRow("last answer without a line end") << "/dev/ttyUSB0\n9600"
                                                     << QString::fromStdString(ask_port + ask_rate) << "" << true
                                                     << "/dev/ttyUSB0" << 9600;
    QTest::newRow("end of input at the port") << ""
                                              << QString::fromStdString(ask_port + "\n")
                                              << "end of input: no serial port given\n" << false << "" << 0;
    QTest::newRow("end of input at the rate") << "/dev/ttyUSB0\nabc\n"
                                              << QString::fromStdString(ask_port + ask_rate + "This is not a number.\n"
                                                                        + ask_rate + "\n")
                                              << "end of input: no baud rate given\n" << false << "" << 0;
}

void TestDialogue::dialogue()
{
    QFETCH(QString, input);
    QFETCH(QString, console);
    QFETCH(QString, messages);
    QFETCH(bool, answered);

    std::istringstream in(input.toStdString());
    std::ostringstream out;
    std::ostringstream err;
    const auto settings = hold_dialogue(in, out, err);

    QCOMPARE(QString::fromStdString(out.str()), console);
    QCOMPARE(QString::fromStdString(err.str()), messages);
    QCOMPARE(settings.has_value(), answered);
    if (answered) {
        QFETCH(QString, port);
        QFETCH(int, rate);
        QCOMPARE(QString::fromStdString(settings->COMPORT_no), port);
        QCOMPARE(settings->br, rate);
    }
}

void TestDialogue::baud_rate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("rate");

    QTest::newRow("digits") << "115200" << true << 115200;
    QTest::newRow("tabs and CR around") << "\t9600\r" << true << 9600;
    QTest::newRow("plus sign") << "+9600" << true << 9600;
    QTest::newRow("minus sign is a whole number") << "-5" << true << -5;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("only blanks") << "   " << false << 0;
    QTest::newRow("blank inside") << "96 00" << false << 0;
    QTest::newRow("decimal point") << "9600.0" << false << 0;
    QTest::newRow("two signs") << "+-9600" << false << 0;
    QTest::newRow("lone sign") << "+" << false << 0;
    QTest::newRow("past the int range") << "99999999999" << false << 0;
}

void TestDialogue::baud_rate()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = parse_baud_rate(text.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QFETCH(int, rate);
        QCOMPARE(*parsed, rate);
    }
}

QTEST_GUILESS_MAIN(TestDialogue)
#include "tst_dialogue.moc"
