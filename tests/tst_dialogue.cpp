/*
 * Runs hold_dialogue and parse_baud_rate on fixed text and compares what they return and print.
 * String streams stand in for input, console and error output, so a whole round of questions runs
 * without a terminal or a serial port. Qt Test calls each function ending in _data first, then
 * runs the test of the same name once per row, which reads its cells with QFETCH by column name.
 * The expected console text is built from the prompt constants, so it pins the wording and the
 * order of the questions.
 */
#include "main/start_up/dialogue.h"

#include <QtTest>

#include <sstream>

namespace {

// Neither prompt ends in a line end, so in the expected text the next question or message follows
// it directly. The answers travel only through the input stream and do not show up in the console
// text.
const std::string ask_port = "Enter your COM port number: (Example format: COM3)\nCOM port number: ";
const std::string ask_rate = "Enter your Baud Rate: (Example format: 9600)\nBaud Rate:";
const std::string range = "the baud rate must be a positive whole number up to 12000000\n";

}

// Q_OBJECT in a source file needs the moc include at its end; Qt Test finds the tests through the
// private slots it describes.
class TestDialogue : public QObject {
    Q_OBJECT
private slots:
    void dialogue_data();
    void dialogue();
    void baud_rate_data();
    void baud_rate();
    void given_answers_skip_their_questions_data();
    void given_answers_skip_their_questions();
    void piped_answers_end_each_prompt_line_data();
    void piped_answers_end_each_prompt_line();
};

void TestDialogue::dialogue_data()
{
    // Rows with answered false still have to fill port and rate; their "" and 0 are not read.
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
    // A refused rate repeats only the rate question. Here fast and 9600x are refused and 19200 is
    // taken, so the rate is asked three times and the port once.
    QTest::newRow("not a number, then a number")
        << "/dev/ttyACM0\nfast\n9600x\n19200\n"
        << QString::fromStdString(ask_port + ask_rate + "This is not a number.\n" + ask_rate
                                  + "This is not a number.\n" + ask_rate)
        << "" << true << "/dev/ttyACM0" << 19200;
    QTest::newRow("last answer without a line end") << "/dev/ttyUSB0\n9600"
                                                     << QString::fromStdString(ask_port + ask_rate) << "" << true
                                                     << "/dev/ttyUSB0" << 9600;
    // Used to be taken, then the port failed to open with Qt's "Invalid baud
    // rate value" and a list of ports although the port was fine.
    QTest::newRow("zero, negative, too big: said, asked again")
        << "/dev/ttyUSB0\n0\n-9600\n99999999999\n9600\n"
        << QString::fromStdString(ask_port + ask_rate + range + ask_rate + range + ask_rate + range + ask_rate)
        << "" << true << "/dev/ttyUSB0" << 9600;
    // At end of input the console gets a line end to close the open prompt, while the reason goes
    // to the error stream.
    QTest::newRow("end of input at the port") << ""
                                              << QString::fromStdString(ask_port + "\n")
                                              << "end of input: no serial port given\n" << false << "" << 0;
    // The answer abc is refused first; the second rate question then finds no input. The port
    // already read is not returned by itself: the whole result is empty.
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
    // QCOMPARE leaves the test on a mismatch, so the block below reads settings only when it holds
    // a value.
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
    QTest::addColumn<int>("answer");  // BaudAnswer
    QTest::addColumn<int>("rate");
    // The enum travels as int, a type Qt's test tables take without a meta-type declaration.
    const int rate = int(BaudAnswer::rate);
    const int not_a_number = int(BaudAnswer::not_a_number);
    const int out_of_range = int(BaudAnswer::out_of_range);

    QTest::newRow("digits") << "115200" << rate << 115200;
    QTest::newRow("tabs and CR around") << "\t9600\r" << rate << 9600;
    QTest::newRow("plus sign") << "+9600" << rate << 9600;
    QTest::newRow("the highest rate") << "12000000" << rate << 12000000;
    QTest::newRow("leading zeros") << "0009600" << rate << 9600;
    QTest::newRow("empty") << "" << not_a_number << 0;
    QTest::newRow("only blanks") << "   " << not_a_number << 0;
    QTest::newRow("blank inside") << "96 00" << not_a_number << 0;
    QTest::newRow("decimal point") << "9600.0" << not_a_number << 0;
    QTest::newRow("two signs") << "+-9600" << not_a_number << 0;
    QTest::newRow("lone sign") << "+" << not_a_number << 0;
    // Zero and negative values are well-formed numbers, so they count as out of range; a refused
    // text of either kind leaves the rate at 0.
    QTest::newRow("zero") << "0" << out_of_range << 0;
    QTest::newRow("negative") << "-5" << out_of_range << 0;
    QTest::newRow("one past the highest") << "12000001" << out_of_range << 0;
    QTest::newRow("past the int range is a number, too big") << "99999999999" << out_of_range << 0;
    // Thirty nines do not fit in 64 bits either, so the answer must not depend on the value
    // fitting an integer type.
    QTest::newRow("thirty digits") << QString(30, '9') << out_of_range << 0;
}

void TestDialogue::baud_rate()
{
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(int, rate);
    const ParsedBaud parsed = parse_baud_rate(text.toStdString());
    QCOMPARE(int(parsed.answer), answer);
    QCOMPARE(parsed.rate, rate);
}

void TestDialogue::given_answers_skip_their_questions_data()
{
    QTest::addColumn<bool>("port_given");
    QTest::addColumn<bool>("rate_given");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("console");
    // With empty input, any question asked would meet end of input and yield no settings.
    QTest::newRow("both given") << true << true << "" << "";
    QTest::newRow("--port only: the rate is asked") << true << false << "115200\n" << QString::fromStdString(ask_rate);
    QTest::newRow("--baud only: the port is asked") << false << true << "/dev/ttyUSB0\n" << QString::fromStdString(ask_port);
}

// accel-plot --port and --baud: each given answer skips its question.
void TestDialogue::given_answers_skip_their_questions()
{
    QFETCH(bool, port_given);
    QFETCH(bool, rate_given);
    QFETCH(QString, input);
    QFETCH(QString, console);
    GivenSettings given;
    // The values set here equal those the rows type in, so one set of checks serves every row.
    if (port_given)
        given.port = "/dev/ttyUSB0";
    if (rate_given)
        given.rate = 115200;
    std::istringstream in(input.toStdString());
    std::ostringstream out;
    std::ostringstream err;
    const auto settings = hold_dialogue(in, out, err, given);
    QVERIFY(settings);
    QCOMPARE(settings->COMPORT_no, std::string("/dev/ttyUSB0"));
    QCOMPARE(settings->br, 115200);
    QCOMPARE(QString::fromStdString(out.str()), console);
    QCOMPARE(err.str(), std::string());
}

void TestDialogue::piped_answers_end_each_prompt_line_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("console");
    QTest::newRow("both answered") << "/dev/ttyUSB0\n9600\n" << QString::fromStdString(ask_port + "\n" + ask_rate + "\n");
    // The line end comes straight after the prompt, before the refusal: "Baud Rate:", line end,
    // "This is not a number.", then the question again.
    QTest::newRow("not a number, then a number")
        << "/dev/ttyUSB0\nfast\n9600\n"
        << QString::fromStdString(ask_port + "\n" + ask_rate + "\nThis is not a number.\n" + ask_rate + "\n");
    // The line end for a piped prompt and the one for end of input must not add up to an empty
    // line.
    QTest::newRow("end of input at the rate: one line end")
        << "/dev/ttyUSB0\n" << QString::fromStdString(ask_port + "\n" + ask_rate + "\n");
}

// `printf 'PORT\n115200\n' | accel-plot > echo.txt` used to give
// "Baud Rate:0.065000019424 0.012846 0.95965": the first sample glued to the prompt.
void TestDialogue::piped_answers_end_each_prompt_line()
{
    QFETCH(QString, input);
    QFETCH(QString, console);
    std::istringstream in(input.toStdString());
    std::ostringstream out;
    std::ostringstream err;
    // The empty braces give no answers beforehand, and true asks for the line end after each
    // prompt. The result is ignored because the last row has none.
    hold_dialogue(in, out, err, {}, true);
    QCOMPARE(QString::fromStdString(out.str()), console);
}

// The guiless main creates no GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(TestDialogue)
#include "tst_dialogue.moc"
