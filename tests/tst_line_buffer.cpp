/*
 * Checks how LineBuffer turns arriving bytes into lines, however the bytes are split. They go in
 * through reserve_bytes, a copy and commit_bytes, and come out as views from take_line. Between
 * arrivals the buffer has to remember whether it is skipping the rest of a cut line, and whether a
 * line feed would only complete an earlier CR. The table tests exercise that memory with split
 * pieces and with drops; the last two tests cover the memory bound and short reads.
 */
#include "acquisition/line_buffer.h"

#include <QtTest>

#include <cstring>

namespace {

// Acts as a read that fills all the space it asked for. The copy must come between the two calls,
// since commit_bytes is what makes the bytes count.
void put(LineBuffer& buffer, const std::string& bytes)
{
    char* space = reserve_bytes(buffer, bytes.size());
    std::memcpy(space, bytes.data(), bytes.size());
    commit_bytes(buffer, bytes.size(), bytes.size());
}

// Stops when take_line says no, so an unfinished line stays in the buffer. Each view is copied
// before the next take_line, and Latin-1 keeps one character per byte, so string lengths in the
// tables are byte counts.
QStringList take_all(LineBuffer& buffer)
{
    QStringList lines;
    std::string_view line;
    while (take_line(buffer, line))
        lines << QString::fromLatin1(line.data(), int(line.size()));
    return lines;
}

}

class TestLineBuffer : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void drops_data();
    void drops();
    void bounded_and_compacted();
    void short_read_keeps_only_what_came();
};

void TestLineBuffer::lines_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("left");

    // With "10" these blanks make 4096 bytes, so the cut falls inside 10.25. The tail ".25 0.5
    // 0.75" must be skipped, because it would read as three numbers.
    const QString blanks(4094, ' ');
    QTest::newRow("two lines at once") << QStringList{"1 2 3\r\n4 5 6\n"} << QStringList{"1 2 3\r\n", "4 5 6\n"} << 0;
    QTest::newRow("line split across arrivals") << QStringList{"1 2", " 3\n7"} << QStringList{"1 2 3\n"} << 1;
    QTest::newRow("no line feed yet") << QStringList{"1 2 3"} << QStringList{} << 5;
    QTest::newRow("empty line") << QStringList{"\n\n"} << QStringList{"\n", "\n"} << 0;
    QTest::newRow("4096 bytes without a line feed are one line, the rest skipped as it comes")
        << QStringList{QString(4100, 'a'), "aa", "a\n1 2 3\n"} << QStringList{QString(4096, 'a'), "1 2 3\n"} << 0;
    QTest::newRow("a line feed at byte 4096 ends the line")
        << QStringList{QString(4095, 'a') + "\nb"} << QStringList{QString(4095, 'a') + "\n"} << 1;
    // Used to be cut, and called "longer than 4096 bytes".
    QTest::newRow("a line of exactly 4096 bytes is whole")
        << QStringList{QString(4096, 'a') + "\n1 2 3\n"} << QStringList{QString(4096, 'a') + "\n", "1 2 3\n"} << 0;
    QTest::newRow("a line of exactly 4096 bytes ended by CR LF is whole")
        << QStringList{QString(4096, 'a') + "\r", "\n1 2 3\n"} << QStringList{QString(4096, 'a') + "\r", "1 2 3\n"}
        << 0;
    QTest::newRow("a line of 4097 bytes is cut")
        << QStringList{QString(4097, 'a') + "\n1 2 3\n"} << QStringList{QString(4096, 'a'), "1 2 3\n"} << 0;
    // The next byte decides: a line end makes this line whole, anything else makes it cut. Until
    // then nothing may be handed out.
    QTest::newRow("4096 bytes wait for what follows") << QStringList{QString(4096, 'a')} << QStringList{} << 4096;
    // Used to give a second, made-up sample "0.25 0.5 0.75".
    QTest::newRow("4094 blanks before a reading are one line")
        << QStringList{blanks + "10.25 0.5 0.75\n"} << QStringList{blanks + "10"} << 0;
    // Used to be one line for all of them, and the next LF-ended line too.
    QTest::newRow("CR alone ends a line") << QStringList{"1 2 3\r4 5 6\r"} << QStringList{"1 2 3\r", "4 5 6\r"} << 0;
    // The CR hands the line out at once, without its LF. The LF that opens the next piece must
    // then be swallowed, or it would appear as an empty line.
    QTest::newRow("CR LF split across arrivals is one line end")
        << QStringList{"1 2 3\r", "\n4 5 6\r", "\n"} << QStringList{"1 2 3\r", "4 5 6\r"} << 0;
    QTest::newRow("a CR, then a line without LF first") << QStringList{"1 2 3\r", "4 5 6\n"}
                                                        << QStringList{"1 2 3\r", "4 5 6\n"} << 0;
    QTest::newRow("an empty CR LF line is a line") << QStringList{"1 2 3\r\n\r\n"}
                                                   << QStringList{"1 2 3\r\n", "\r\n"} << 0;
    QTest::newRow("a cut line is skipped to a CR")
        << QStringList{QString(4100, 'a'), "a\r", "\n1 2 3\r"} << QStringList{QString(4096, 'a'), "1 2 3\r"} << 0;
    QStringList long_line(10, QString(10000, '7'));
    long_line << "\n4 5 6\n";
    QTest::newRow("a 100000-byte line is one line")
        << long_line << QStringList{QString(4096, '7'), "4 5 6\n"} << 0;
}

void TestLineBuffer::lines()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, lines);
    QFETCH(int, left);
    LineBuffer buffer;
    QStringList taken;
    for (const QString& piece : pieces) {
        put(buffer, piece.toStdString());
        const bool waiting = has_whole_line(buffer);
        const QStringList now = take_all(buffer);
        // The two must agree both ways, also when a piece was skipped entirely and neither has a
        // line to give.
        QCOMPARE(waiting, !now.isEmpty());
        QVERIFY(!has_whole_line(buffer));
        // Skipped bytes are not held.
        QVERIFY(buffered_bytes(buffer) <= max_line_length);
        taken += now;
    }
    QCOMPARE(taken, lines);
    QCOMPARE(int(buffered_bytes(buffer)), left);
}

// Start drops what the buffer holds, then what Qt held: a line cut by the
// drop is skipped to its end, a line that begins after it is taken whole.
void TestLineBuffer::drops_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("dropped_elsewhere");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("lines");

    // After a held "0.1" this continues the reading 0.123. The tail has three numbers of its own,
    // so parsing alone could not tell it from a real line.
    const QString rest = "23 -0.456 0.998\n1 2 3\n";
    QTest::newRow("nothing pending: the first line is whole") << "" << "" << "1 2 3\n" << QStringList{"1 2 3\n"};
    // Used to give X = 23 (the reading was 0.123).
    QTest::newRow("the drop cut a line") << "0.1" << "" << rest << QStringList{"1 2 3\n"};
    QTest::newRow("the drop ended on a line feed") << "9 9 9\n" << "" << "1 2 3\n" << QStringList{"1 2 3\n"};
    QTest::newRow("Qt's bytes cut a line") << "9 9 9\n" << "0.1" << rest << QStringList{"1 2 3\n"};
    QTest::newRow("Qt's bytes end the cut line") << "0.1" << "23 -0.456 0.998\n" << "1 2 3\n" << QStringList{"1 2 3\n"};
    QTest::newRow("the drop ended on a CR, its LF comes after") << "9 9 9\r" << "" << "\n1 2 3\n"
                                                                 << QStringList{"1 2 3\n"};
    QTest::newRow("during a long line's skip") << QString(5000, 'a') << "aaa" << "aaa\n1 2 3\n" << QStringList{"1 2 3\n"};
}

void TestLineBuffer::drops()
{
    QFETCH(QString, held);
    QFETCH(QString, dropped_elsewhere);
    QFETCH(QString, after);
    QFETCH(QStringList, lines);
    LineBuffer buffer;
    put(buffer, held.toStdString());
    // Taking first matters for the 5000-byte row: it hands out the cut line and starts the skip,
    // which must then survive discard_bytes.
    take_all(buffer);
    discard_bytes(buffer);
    const std::string elsewhere = dropped_elsewhere.toStdString();
    // The calls follow stream order, so these later bytes can close a line the first drop left
    // open: after "0.1", the line feed in "23 -0.456 0.998\n" ends it and the next line is whole.
    note_dropped(buffer, elsewhere.data(), elsewhere.size());
    QCOMPARE(buffered_bytes(buffer), std::size_t(0));
    put(buffer, after.toStdString());
    QCOMPARE(take_all(buffer), lines);
}

void TestLineBuffer::bounded_and_compacted()
{
    LineBuffer buffer;
    const std::string line = "0.012345 -0.023456 0.998765\r\n";
    long long put_lines = 0;
    while (room_left(buffer) >= line.size()) {
        put(buffer, line);
        ++put_lines;
    }
    QVERIFY(buffered_bytes(buffer) <= line_buffer_capacity);
    QVERIFY(room_left(buffer) < line.size());

    // Taking and refilling for a long time keeps the memory at the bound.
    std::string_view taken;
    long long taken_lines = 0;
    // Each round takes one 29-byte line and puts one back if it fits, so about 14.5 million bytes
    // leave the buffer in all.
    for (int round = 0; round < 500000; ++round) {
        QVERIFY(take_line(buffer, taken));
        ++taken_lines;
        if (room_left(buffer) >= line.size()) {
            put(buffer, line);
            ++put_lines;
        }
    }
    QCOMPARE(std::string(taken), line);
    QVERIFY(buffer.bytes.capacity() <= 2 * line_buffer_capacity);
    // Lines still held plus lines taken must equal lines put in, so none was lost or doubled along
    // the way.
    QCOMPARE(take_all(buffer).size() + taken_lines, put_lines);
}

void TestLineBuffer::short_read_keeps_only_what_came()
{
    LineBuffer buffer;
    char* space = reserve_bytes(buffer, 100);
    std::memcpy(space, "1 2 3\n", 6);
    // Of 100 reserved bytes 6 came; the other 94 must not count as data.
    commit_bytes(buffer, 100, 6);
    QCOMPARE(buffered_bytes(buffer), std::size_t(6));
    QCOMPARE(take_all(buffer), QStringList{"1 2 3\n"});
    discard_bytes(buffer);
    QCOMPARE(buffered_bytes(buffer), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestLineBuffer)
#include "tst_line_buffer.moc"
