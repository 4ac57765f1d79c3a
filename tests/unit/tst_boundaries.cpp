// SPDX-License-Identifier: MIT
#include "boundaries.h"
#include "shown.h"
#include "textstore.h"
#include "utf8.h"

#include <QFile>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdint>
#include <string>
#include <vector>

// Character boundaries against Unicode's own conformance file, word moves and the double
// click's word against Qt's own text layout and boundary finder (the control the editor
// must match), every one over stores of tiny chunks as well as of one chunk.
namespace {

// Asks the same questions of one byte string held at several chunk sizes and expects answers that
// do not depend on the size; two and three are less than the four bytes one UTF-8 code point can
// take. For characters, the expected offsets come from a conformance file or a table, and are
// compared both by walking the whole store and by asking at single offsets. For words, Qt gives
// the expected answer: the line is decoded to UTF-16, Qt is asked at a unit, and its reply is
// turned back into a byte offset through the decoder's unit-to-byte table.
const std::vector<std::size_t> ChunkSizes{2, 3, 7, TextStore::DefaultChunkSize};

// Feeds each answer back in as the next question, so one wrong step shows in the rest of the list.
// The start is listed without being asked for, which makes an empty store give {0}. The loop ends
// only if NextCharacter moves forward each time.
std::vector<std::size_t> forwardBoundaries(const TextStore &store)
{
    std::vector<std::size_t> found{0};
    for (std::size_t at = 0; at < store.size();)
        found.push_back(at = Boundaries::NextCharacter(store, at));
    return found;
}

// The walk from the end, with each offset put in front so that the list comes out ascending and
// can be compared with the same expected list as the forward walk. It ends only if
// PreviousCharacter moves back each time.
std::vector<std::size_t> backwardBoundaries(const TextStore &store)
{
    std::vector<std::size_t> found{store.size()};
    for (std::size_t at = store.size(); at > 0;)
        found.insert(found.begin(), at = Boundaries::PreviousCharacter(store, at));
    return found;
}

// Checks every way of asking for the character boundaries of bytes, whose code points
// start at starts (and end at bytes.size()).
void checkCharacters(const std::string &bytes,
                     const std::vector<std::size_t> &starts,
                     const std::vector<std::size_t> &expected,
                     const QByteArray &what)
{
    // A failing QVERIFY2 returns from this helper alone, so callers must look at
    // currentTestFailed() before they go on.
    for (const std::size_t chunk : ChunkSizes) {
        const TextStore store(bytes, chunk);
        const QByteArray where =
            what + " (chunks of " + QByteArray::number(qulonglong(chunk)) + ")";
        QVERIFY2(forwardBoundaries(store) == expected, where.constData());
        QVERIFY2(backwardBoundaries(store) == expected, where.constData());
        // The walks above ask only at places they reached themselves. This loop also asks at code
        // points inside a character, such as a combining mark after its letter. No start equals
        // bytes.size(), so bytes[at] stays in range.
        for (const std::size_t at : starts) {
            if (at > 0 && bytes[at] == '\n' && bytes[at - 1] == '\r') {
                // Within the one code point of a line break.
                QVERIFY2(!Boundaries::IsCharacterBoundary(store, at), where.constData());
                continue;
            }
            // Both searches need expected in ascending order. With expected {0, 3} and at 1, the
            // mark in "e" plus a combining acute, both find 3: at is no boundary, the next one is
            // 3 and the one before is 0. With at 0, the first search finds 3 and the second 0, so
            // at is a boundary.
            const auto next = std::upper_bound(expected.begin(), expected.end(), at);
            const auto previous = std::lower_bound(expected.begin(), expected.end(), at);
            const bool boundary = previous != expected.end() && *previous == at;
            QVERIFY2(Boundaries::IsCharacterBoundary(store, at) == boundary, where.constData());
            QVERIFY2(Boundaries::NextCharacter(store, at) ==
                         (next == expected.end() ? bytes.size() : *next),
                     where.constData());
            // At the start there is nothing to step back to, and the answer has to be 0.
            QVERIFY2(Boundaries::PreviousCharacter(store, at) ==
                         (previous == expected.begin() ? 0 : *std::prev(previous)),
                     where.constData());
            // A place that is a boundary already is its own answer; only other places move on to
            // the next one.
            QVERIFY2(Boundaries::CharacterBoundaryAtOrAfter(store, at) == (boundary ? at
                                                                           : next == expected.end()
                                                                               ? bytes.size()
                                                                               : *next),
                     where.constData());
        }
    }
}

// A line of text shown as Qt shows it, with the byte each unit came from.
struct Shown16
{
    QString text;
    // One entry more than the text has units: the last is the offset of the end, so a position
    // after the last character can be turned into bytes too.
    std::vector<std::uint32_t> unitBytes;
};

// Decodes into buffers sized for one unit per byte, then cuts both to what was written. A
// four-byte emoji gets room for four units and uses two, a surrogate pair, which leaves two units
// of text and three offsets.
Shown16 shown(const std::string &bytes)
{
    Shown16 s;
    s.text = QString(qsizetype(bytes.size()), Qt::Uninitialized);
    s.unitBytes.resize(bytes.size() + 1);
    const std::size_t units =
        Shown::Decode(bytes, reinterpret_cast<char16_t *>(s.text.data()), s.unitBytes.data());
    s.text.truncate(qsizetype(units));
    s.unitBytes.resize(units + 1);
    return s;
}

// Whether a position lies between the two halves of a surrogate pair, where no character starts.
// The end of the text is not such a position, and neither is a low surrogate with no high one
// before it.
bool pairSecondHalf(const QString &text, int unit)
{
    return unit > 0 && unit < text.size() && text.at(unit).isLowSurrogate() &&
           text.at(unit - 1).isHighSurrogate();
}

} // namespace

class tst_Boundaries : public QObject
{
    Q_OBJECT

private slots:
    void graphemeConformance();
    void charactersOfPlaceholders_data();
    void charactersOfPlaceholders();
    void longRunsAreBoundedAndWhole();
    void wordsAsQt_data();
    void wordsAsQt();
    void longWordIsOneWord();
};

// Turns each line of the file into bytes, code point starts and expected boundaries, then checks
// it alone and again behind a CR LF. The environment variable names another place for the file; a
// missing file fails the test and does not skip it.
void tst_Boundaries::graphemeConformance()
{
    const QString path = qEnvironmentVariable("QUILLORA_GRAPHEME_TEST",
                                              "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        QFAIL(qPrintable("Unicode's grapheme conformance file is missing: " + path +
                         " (apt-get install unicode-data)"));
    int cases = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QByteArray data = line.left(line.indexOf('#')).trimmed();
        // Lines that hold nothing but a comment are empty by now.
        if (data.isEmpty())
            continue;
        // "÷ 0020 × 0308 ÷": a code point after each mark, a mark at each boundary.
        std::string bytes;
        std::vector<std::size_t> starts;
        // A boundary mark records how many bytes have been built so far. For "÷ 0020 × 0308 ÷"
        // that is 0 and then 3, as the space takes one byte and the mark two, while starts becomes
        // {0, 1}.
        std::vector<std::size_t> expected;
        for (const QByteArray &field : data.split(' ')) {
            if (field == "\xC3\xB7") { // ÷
                expected.push_back(bytes.size());
            } else if (field != "\xC3\x97") { // ×
                bool ok = false;
                const auto cp = char32_t(field.toUInt(&ok, 16));
                QVERIFY(ok);
                starts.push_back(bytes.size());
                bytes += Utf8Of(cp);
            }
        }
        checkCharacters(bytes, starts, expected, line.trimmed());
        if (QTest::currentTestFailed())
            return;
        // After a line break, which no rule looks across.
        std::vector<std::size_t> shifted{0};
        // The two bytes of the break move every expected offset, so {0, 3} becomes {0, 2, 5}: the
        // start, the end of the break, and the end of the text.
        for (const std::size_t at : expected)
            shifted.push_back(at + 2);
        for (std::size_t &at : starts)
            at += 2;
        // Put in after the shift, since the break itself starts at 0 and must not be moved.
        starts.insert(starts.begin(), 0);
        checkCharacters("\r\n" + bytes, starts, shifted, "CR LF, " + line.trimmed());
        if (QTest::currentTestFailed())
            return;
        ++cases;
    }
    // Without a least count, an empty or cut-off file would pass with nothing checked.
    QVERIFY2(cases > 500, "the conformance file holds too few cases");
}

// Each row lists all boundaries, with 0 and the end included. Some literals are split in two
// because a hex escape takes in every hex digit after it, so a following "a" or "b" would become
// part of the byte.
void tst_Boundaries::charactersOfPlaceholders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("expected");
    const auto row = [](const char *name, QByteArray bytes, QList<int> expected) {
        QTest::newRow(name) << bytes << expected;
    };
    row("letter and mark", "e\xCC\x81", {0, 3});
    row("mark cut short is a placeholder", "e\xCC", {0, 1, 2});
    // The first mark joins its letter, but the one after the stray byte stands alone: a
    // placeholder takes no marks.
    row("mark after a placeholder", "a\xCC\x81\xFF\xCC\x81", {0, 3, 4, 6});
    row("CR LF is one", "\r\n", {0, 2});
    row("lone CR", "a\rb", {0, 1, 2, 3});
    row("lone LF then CR", "\n\r", {0, 1, 2});
    // Only the second CR pairs with the LF.
    row("CR CR LF", "\r\r\n", {0, 1, 3});
    row("mark after CR LF", "\r\n\xCC\x81", {0, 2, 4});
    // The three bytes that encode U+2028 count as three characters, not as one code point; the
    // noncharacter and the surrogates below are split the same way.
    row("line separator bytes", "\xE2\x80\xA8x", {0, 1, 2, 3, 4});
    row("noncharacter bytes", "\xEF\xB7\x90", {0, 1, 2, 3});
    row("encoded surrogate", "\xED\xA0\x80\xED\xB0\x80", {0, 1, 2, 3, 4, 5, 6});
    row("fire then letters",
        "\xF0\x9F\x94\xA5"
        "ab",
        {0, 4, 5, 6});
    row("pair cut short",
        "\xF0\x9F\x94"
        "a",
        {0, 1, 2, 3, 4});
    // Two indicators make one flag of eight bytes, and the third is left as a character of its
    // own.
    row("flags and a lone indicator",
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9",
        {0, 8, 12});
    row("family",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
        {0, 18});
    // The joiner has no emoji before it to join, so the one after it starts a new character.
    row("joiner after a placeholder", "\xFF\xE2\x80\x8D\xF0\x9F\x91\xA9", {0, 1, 4, 8});
}

// Asks at every byte, continuation bytes included, where checkCharacters asks at code point starts
// only.
void tst_Boundaries::charactersOfPlaceholders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, expected);
    const std::string text = bytes.toStdString();
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        starts.push_back(i); // inside code points too: they count from the code point's start
    const std::vector<std::size_t> want(expected.begin(), expected.end());
    for (const std::size_t chunk : ChunkSizes) {
        const TextStore store(text, chunk);
        QCOMPARE(forwardBoundaries(store), want);
        QCOMPARE(backwardBoundaries(store), want);
        for (const std::size_t at : starts) {
            const bool boundary = std::find(want.begin(), want.end(), at) != want.end();
            QCOMPARE(Boundaries::IsCharacterBoundary(store, at), boundary);
            const std::size_t next = Boundaries::CharacterBoundaryAtOrAfter(store, at);
            // Dereferencing is sound because the expected list ends with the text's size, which is
            // greater than any offset asked about.
            QCOMPARE(next, *std::lower_bound(want.begin(), want.end(), at));
        }
    }
}

void tst_Boundaries::longRunsAreBoundedAndWhole()
{
    // A letter with 100,000 combining marks is cut within the reach, on a code point.
    std::string marks = "a";
    for (int i = 0; i < 100000; ++i)
        marks += "\xCC\x81";
    const TextStore store(marks, 1000);
    const std::size_t next = Boundaries::NextCharacter(store, 0);
    // The cut has to come near the reach, neither early nor far beyond it; the four bytes allow
    // for finishing a code point.
    QVERIFY(next > Boundaries::Reach / 2 && next <= Boundaries::Reach + 4);
    QCOMPARE(next % 2, 1u); // after "a", on a mark's first byte
    const std::size_t previous = Boundaries::PreviousCharacter(store, store.size());
    QVERIFY(store.size() - previous <= Boundaries::Reach + 4);
    QCOMPARE(previous % 2, 1u);

    // Flags deep in a long line pair from the start of their run, which is within reach.
    const std::string flag = "\xF0\x9F\x87\xAB";
    std::string line(500000, 'x');
    for (int i = 0; i < 1001; ++i)
        line += flag;
    line += "y";
    const TextStore flags(line, 4096);
    // One indicator is four bytes, so pairs start at multiples of eight from here. Offset 40
    // starts the sixth pair and 44 is its middle; 3996 is the middle of the 500th pair, and 4000
    // is where the 1001st indicator stands without a partner.
    const std::size_t run = 500000;
    QCOMPARE(Boundaries::NextCharacter(flags, run + 40), run + 48);
    QCOMPARE(Boundaries::NextCharacter(flags, run + 44), run + 48);
    QCOMPARE(Boundaries::PreviousCharacter(flags, run + 44), run + 40);
    QVERIFY(!Boundaries::IsCharacterBoundary(flags, run + 3996));
    QVERIFY(Boundaries::IsCharacterBoundary(flags, run + 4000));
    QCOMPARE(Boundaries::NextCharacter(flags, run + 4000), run + 4004); // the lone last one
    QCOMPARE(Boundaries::PreviousCharacter(flags, line.size() - 1), run + 4000);
}

// Rows hold only the line, with no expected result, because wordsAsQt asks Qt for it.
void tst_Boundaries::wordsAsQt_data()
{
    QTest::addColumn<QByteArray>("line");
    const auto row = [](const char *name, const QByteArray &bytes) {
        QTest::newRow(name) << bytes;
    };
    row("empty", "");
    row("words and spaces", "  hello   world  ");
    row("tabs", "\tone\t\ttwo\t");
    row("other white space",
        "a\v b\f c\xC2\x85"
        "d\xC2\xA0"
        "e\xE3\x80\x80"
        "f\xE2\x80\x83g");
    const QByteArray separators = ".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    for (const char separator : separators) {
        const QByteArray name = "separator " + QByteArray(1, separator);
        // Puts each separator in three places: between letters, doubled between spaces, and last
        // on the line. For a full stop the line is "ab.cd .. ef.".
        QTest::newRow(name.constData()) << "ab" + QByteArray(1, separator) + "cd " +
                                               QByteArray(2, separator) + " ef" +
                                               QByteArray(1, separator);
    }
    row("not separators",
        "a_b c\xC2\xA7"
        "d e\xE2\x80\x94"
        "f");
    row("numbers and mail", "3.14 1,000.5 x@y.com http://a.b/c?d=e&f");
    row("apostrophe and colon", "can't a:b l'eau 12'34");
    row("accents composed and not", "na\xC3\xAFve cafe\xCC\x81 e\xCC\x81\xCC\x81x");
    row("separator then mark", ".\xCC\x81x \xCC\x81y");
    row("Greek and Cyrillic",
        "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, "
        "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82!");
    row("Hebrew quotes", "\xD7\x90\xD7\xB4\xD7\x91 \xD7\x90\"\xD7\x91 \xD7\x90' x");
    row("CJK",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD"
        "\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x82\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x8C");
    row("Katakana", "\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A_x");
    row("emoji",
        "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80\xF0\x9F\x98\x80 \xF0\x9F\x94\xA5"
        "ab "
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
        "x");
    row("emoji sequence",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
        "a\xE2\x80\x8D\xF0\x9F\x91\x8D");
    row("flags",
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB x");
    row("letters past U+FFFF", "\xF0\x9D\x90\x80\xF0\x9D\x90\x81 \xF0\x9D\x90\x82.");
    // The lone CR and lone LF here are part of the line under test, not its end.
    row("placeholders",
        "a\xFF"
        "b \xC3 x \xFF\xFE y\r z\n!");
    row("format characters",
        "a\xC2\xAD"
        "b c\xE2\x80\x8C"
        "d e\xE2\x80\x8D"
        "f");
    row("spaces between marks", "a \xCC\x81 \xCC\x81\xCC\x81  b");
    // Mixtures of one code point of each class the word rule tells apart, so that every
    // pair and every lookahead meets the places the rule is started from.
    const std::vector<char32_t> pool{
        'a',  'Z',     '7',     '.',     ',',     ':',     ';',    '\'',   '"',    '_',    ' ',
        '\t', '-',     0xE9,    0x301,   0x5D0,   0x5F4,   0x30AB, 0x65E5, 0x3000, 0x200D, 0x200C,
        0xAD, 0x1F44D, 0x1F3FD, 0x1F1EB, 0x1F1F7, 0x1D400, 0xFF0C, 0x2019, 0xB7,   0x660};
    // A fixed seed gives the same forty lines on each run, so a failing row can be run again by
    // its name.
    std::uint32_t seed = 19;
    for (int i = 0; i < 40; ++i) {
        QByteArray mixed;
        for (int k = 0; k < 24; ++k) {
            seed = seed * 1103515245u + 12345u;
            // Takes the upper half of the state, and one value more than the pool has entries,
            // which stands for a byte that is never valid UTF-8. From seed 19 the first state is
            // 3786932816, its upper half 57784, and 57784 modulo 33 is 1, so "mixed 0" begins with
            // "Z".
            const std::uint32_t pick = (seed >> 16) % (pool.size() + 1);
            mixed += pick == pool.size() ? QByteArray("\xFF")
                                         : QByteArray::fromStdString(Utf8Of(pool[pick]));
        }
        QTest::newRow(("mixed " + QByteArray::number(i)).constData()) << mixed;
    }
}

// Asks Qt and the store at each caret place of the line and compares them in bytes. Qt is given
// the line alone, while the store holds its neighbours too, so the line's limits passed to the
// word functions must keep their answers inside it.
void tst_Boundaries::wordsAsQt()
{
    QFETCH(QByteArray, line);
    // The line between others, so that nothing crosses its ends.
    const std::string before = "x.\r\n";
    const std::string bytes = before + line.toStdString() + "\r\ny";
    const std::size_t lineStart = before.size();
    const std::size_t lineEnd = lineStart + std::size_t(line.size());
    const Shown16 s = shown(line.toStdString());

    QTextLayout layout(s.text);
    QTextDocument document;
    document.setPlainText(s.text);
    const int units = int(s.text.size());
    for (const std::size_t chunk : ChunkSizes) {
        const TextStore store(bytes, chunk);
        for (int unit = 0; unit <= units; ++unit) {
            if (pairSecondHalf(s.text, unit))
                continue;
            // The offsets in unitBytes count from the start of the line, which is byte 4 of the
            // store. In the line "ab", unit 1 is byte 5 and the end is byte 6.
            const std::size_t at = lineStart + s.unitBytes[std::size_t(unit)];
            const QByteArray where = "unit " + QByteArray::number(unit) + ", chunks of " +
                                     QByteArray::number(qulonglong(chunk));
            const auto byteOf = [&](int u) {
                return lineStart + s.unitBytes[std::size_t(u)];
            };

            const int next = layout.nextCursorPosition(unit, QTextLayout::SkipWords);
            QVERIFY2(Boundaries::NextWord(store, at, lineEnd) == byteOf(next), where.constData());
            const int previous = layout.previousCursorPosition(unit, QTextLayout::SkipWords);
            QVERIFY2(Boundaries::PreviousWord(store, at, lineStart) == byteOf(previous),
                     where.constData());

            // The word a double click selects, as Qt's control selects it.
            QTextCursor cursor(&document);
            cursor.setPosition(unit);
            cursor.select(QTextCursor::WordUnderCursor);
            const Boundaries::Range word = Boundaries::WordAt(store, at, lineStart, lineEnd);
            QVERIFY2(word.start == byteOf(cursor.selectionStart()), where.constData());
            // Where Qt selects nothing, its two ends are the same place, and the range must be
            // empty there as well.
            QVERIFY2(word.end == byteOf(cursor.selectionEnd()), where.constData());
        }
    }
}

// The word fills bytes 2 to 300002, many chunks of 4096, and is asked about from its middle, so
// both ends lie far away. The move forward also passes the space and lands on "y" at 300003, while
// the move back stops at the word's first letter.
void tst_Boundaries::longWordIsOneWord()
{
    // A word far longer than any window the rules read through, in a long line.
    const std::string word(300000, 'w');
    const std::string line = "x " + word + " y";
    const TextStore store(line, 4096);
    const std::size_t middle = 2 + word.size() / 2;
    const Boundaries::Range range = Boundaries::WordAt(store, middle, 0, line.size());
    QCOMPARE(range.start, 2u);
    QCOMPARE(range.end, 2 + word.size());
    QCOMPARE(Boundaries::NextWord(store, 2, line.size()), 3 + word.size());
    QCOMPARE(Boundaries::PreviousWord(store, 2 + word.size(), 0), 2u);
}

// Supplies main() with an application object, which Qt's text layout needs for its fonts.
QTEST_MAIN(tst_Boundaries)
#include "tst_boundaries.moc"
