// SPDX-License-Identifier: MIT
#include "bytemapping.h"
#include "textstore.h"

#include <QTest>

#include <random>

using namespace ByteMapping;

namespace {

// Checks two mappings over raw bytes: the lossless one to the shown text and back, and the one to
// and from text that other programs exchange. Helpers build inputs and expected strings, and
// tables feed the slots through QFETCH. The chunk-wise UTF-8 conversion has no literal
// expectations: it is compared with ForeignTextFromBytes on the same bytes, which has its own
// table of literal rows. If both fail, look at that table first.
QByteArray bytesOf(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

std::string utf8(char32_t cp)
{
    return QString::fromUcs4(&cp, 1).toStdString();
}

// Gives the text expected for bytes that cannot be shown as characters: one UTF-16 unit per byte,
// EscapeBase plus its value. Two escaped bytes thus make a string of length two, and Encode can
// take each back on its own.
QString escaped(std::initializer_list<unsigned char> bytes)
{
    QString s;
    for (const unsigned char b : bytes)
        s += QChar(char16_t(EscapeBase + b));
    return s;
}

// Every byte value alone, doubled, between letters, and next to the bytes that start
// and continue multi-byte sequences.
std::string everyByteInContext()
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        all += c;
        // With c as CR or LF this also gives doubled lone breaks between letters.
        all += std::string{'a', c, 'z', c, c};
        // For c from 0x80 to 0xBF the first three bytes form a whole sequence (E2 82 80 is U+2080)
        // and so do the next two (C3 A9 is U+00E9); for other values they are cut short. CR, c, LF
        // gives CR CR LF when c is CR and CR LF LF when c is LF.
        all += std::string{'\xe2', c, '\x80', '\xc3', c, '\r', c, '\n'};
    }
    return all;
}

// Every code point, each as UTF-8, surrogates excepted (UTF-8 has none).
std::string everyCodePoint()
{
    std::string all;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp < 0xD800 || cp > 0xDFFF)
            all += utf8(cp);
        // Tested for surrogates too, so the skipped range of 2048 values leaves 2048 / 64 = 32
        // breaks in a row.
        if (cp % 64 == 63)
            all += "\r\n";
    }
    return all;
}

} // namespace

// QTest runs a slot once for each row that the slot of the same name ending in _data adds, so the
// two names must stay in step.
class tst_ByteMapping : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void roundTrips_data();
    void roundTrips();
    void randomBytesRoundTrip();
    void foreignTextTakesEveryBreak();
    void foreignTextReadsTheBytesAsUtf8_data();
    void foreignTextReadsTheBytesAsUtf8();
    void foreignUtf8IsTheForeignTextInUtf8_data();
    void foreignUtf8IsTheForeignTextInUtf8();
    void foreignUtf8OfRandomRanges();
};

// Each row is checked in both directions, so the text must be exactly what Encode turns back into
// the bytes.
void tst_ByteMapping::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("CR LF is a break") << QByteArray("a\r\nb") << QStringLiteral("a\nb");
    // The outer QString fixes the type of the row's value: with QStringBuilder enabled, + yields a
    // builder type that does not match the column.
    QTest::newRow("lone CR") << QByteArray("a\rb") << QString(u'a' + escaped({'\r'}) + u'b');
    // The plain '\n' already means CR LF, so a lone LF needs an escape or Encode could not tell
    // the two apart.
    QTest::newRow("lone LF") << QByteArray("a\nb") << QString(u'a' + escaped({'\n'}) + u'b');
    QTest::newRow("LF CR") << QByteArray("\n\r") << escaped({'\n', '\r'});
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QString(escaped({'\r'}) + u'\n');
    QTest::newRow("two-byte") << QByteArray("\xc3\xa9") << QStringLiteral("\u00e9");
    QTest::newRow("latin-1 byte") << QByteArray("caf\xe9")
                                  << QString(QStringLiteral("caf") + escaped({0xe9}));
    // A lax decoder would read these two bytes as U+0000, and encoding that would give one byte
    // back instead of two.
    QTest::newRow("overlong NUL") << QByteArray("\xc0\x80") << escaped({0xc0, 0x80});
    QTest::newRow("overlong three-byte")
        << QByteArray("\xe0\x80\xaf") << escaped({0xe0, 0x80, 0xaf});
    QTest::newRow("truncated") << QByteArray("\xe2\x82") << escaped({0xe2, 0x82});
    QTest::newRow("truncated then ascii")
        << QByteArray("\xe2\x82x") << QString(escaped({0xe2, 0x82}) + u'x');
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << escaped({0xed, 0xa0, 0x80});
    // The bits add up to 0x110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << escaped({0xf4, 0x90, 0x80, 0x80});
    QTest::newRow("lone continuation") << QByteArray("\x80") << escaped({0x80});
    QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("\U0001F600");
    // U+10080 is D800 DC80 in UTF-16: its low half lies where escapes do.
    QTest::newRow("pair with low half among escapes")
        << QByteArray("\xf0\x90\x82\x80") << QString::fromUtf16(u"\xD800\xDC80");
    QTest::newRow("no-break space kept") << QByteArray("\xc2\xa0") << QStringLiteral("\u00a0");
    // Well-formed, yet escaped byte by byte, as are U+2029, U+FDD0 and U+FDD1 below; U+00A0 and
    // U+FEFF stay as they are.
    QTest::newRow("line separator escaped")
        << QByteArray("\xe2\x80\xa8") << escaped({0xe2, 0x80, 0xa8});
    QTest::newRow("paragraph separator escaped")
        << QByteArray("\xe2\x80\xa9") << escaped({0xe2, 0x80, 0xa9});
    QTest::newRow("U+FDD0 escaped") << QByteArray("\xef\xb7\x90") << escaped({0xef, 0xb7, 0x90});
    QTest::newRow("U+FDD1 escaped") << QByteArray("\xef\xb7\x91") << escaped({0xef, 0xb7, 0x91});
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xef\xbb\xbfx") << QStringLiteral("\ufeffx");
    // The explicit length is needed, since a literal without it would end at the NUL.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
}

void tst_ByteMapping::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(Decode(bytes.toStdString()), shown);
    // Encode gets the table's text, not Decode's result, so two errors that cancel each other out
    // still show.
    QCOMPARE(bytesOf(Encode(shown)), bytes);
}

// These rows have no expected text, so they prove that no byte is lost, not how the bytes are
// shown.
void tst_ByteMapping::roundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("every byte in context") << bytesOf(everyByteInContext());
    QTest::newRow("every code point") << bytesOf(everyCodePoint());
    QTest::newRow("escape code points as UTF-8") << bytesOf(utf8(0xDC7F + 1) + "x");
}

void tst_ByteMapping::roundTrips()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(bytesOf(Encode(Decode(bytes.toStdString()))), bytes);
}

void tst_ByteMapping::randomBytesRoundTrip()
{
    // The fixed seed repeats the same inputs from run to run with one standard library; the
    // distributions may give others elsewhere.
    std::mt19937 random(20261218);
    // Drawn as int because the standard distribution is not defined for char types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 64);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(std::size_t(length(random)), '\0');
        for (char &c : bytes)
            c = char(byte(random));
        const std::string back = Encode(Decode(bytes));
        if (back != bytes)
            QFAIL(qPrintable(QStringLiteral("lost bytes: ") + bytesOf(bytes).toHex(' ')));
    }
}

void tst_ByteMapping::foreignTextTakesEveryBreak()
{
    // U+2029 becomes CR LF like the other breaks, but U+2028 keeps its three UTF-8 bytes. The
    // expected literal is split after \xa8 because the following e would be read as a further hex
    // digit.
    QCOMPARE(bytesOf(BytesFromForeignText(QStringLiteral("a\r\nb\rc\nd\u2028e\u2029f"))),
             QByteArray("a\r\nb\r\nc\r\nd\xe2\x80\xa8"
                        "e\r\nf"));
}

void tst_ByteMapping::foreignTextReadsTheBytesAsUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("foreign");
    QTest::newRow("well-formed") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")
                                 << QStringLiteral("caf\u00e9 \u20ac \U0001F600");
    QTest::newRow("invalid byte") << QByteArray("a\xffz") << QStringLiteral("a\ufffdz");
    QTest::newRow("lone continuation") << QByteArray("\x80") << QStringLiteral("\ufffd");
    // One U+FFFD stands for each byte of the cut sequence, not one for the whole of it.
    QTest::newRow("cut sequence") << QByteArray("\xe2\x82z") << QStringLiteral("\ufffd\ufffdz");
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("\ufffd\ufffd");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80")
                               << QStringLiteral("\ufffd\ufffd\ufffd");
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\ufffd\ufffd\ufffd\ufffd");
    QTest::newRow("code points the widget alters")
        << QByteArray("\xe2\x80\xa8\xe2\x80\xa9\xef\xb7\x90\xef\xb7\x91\xc2\xa0")
        << QStringLiteral("\u2028\u2029\ufdd0\ufdd1\u00a0");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfx") << QStringLiteral("\ufeffx");
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    // CR CR LF counts as two breaks, a lone CR and a CR LF, hence the two '\n' after d.
    QTest::newRow("breaks") << QByteArray("a\r\nb\rc\nd\r\r\n") << QStringLiteral("a\nb\nc\nd\n\n");
}

void tst_ByteMapping::foreignTextReadsTheBytesAsUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, foreign);
    QCOMPARE(ForeignTextFromBytes(bytes.toStdString()), foreign);
}

// What other programs get as UTF-8, made from the store's chunks, against the text they
// got as a QString encoded by Qt: whatever the chunks' seams cut (a sequence, CR LF).
void tst_ByteMapping::foreignUtf8IsTheForeignTextInUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("every byte in context") << bytesOf(everyByteInContext());
    QTest::newRow("every code point") << bytesOf(everyCodePoint());
    QTest::newRow("cut and invalid at the end") << QByteArray("ab\r\n\xf0\x9f\x98\x80\xe2\x82");
    QTest::newRow("lone CR at the end") << QByteArray("line\r");
    QTest::newRow("empty") << QByteArray();
}

void tst_ByteMapping::foreignUtf8IsTheForeignTextInUtf8()
{
    QFETCH(QByteArray, bytes);
    const std::string text = bytes.toStdString();
    const QByteArray expected = ForeignTextFromBytes(text).toUtf8();
    // The small sizes put seams at different places: in "ab\r\n\xf0\x9f\x98\x80" a cut after 3
    // bytes parts CR from LF, and one after 5 parts F0 from its continuation bytes.
    for (const std::size_t chunkSize : {std::size_t(2),
                                        std::size_t(3),
                                        std::size_t(5),
                                        std::size_t(7),
                                        TextStore::DefaultChunkSize}) {
        const TextStore store(text, chunkSize);
        const QByteArray foreign = ForeignUtf8FromBytes(store, 0, store.size());
        if (foreign != expected) {
            qsizetype at = 0;
            // Stops at the first difference, or at the end of the shorter array when one is a
            // prefix of the other. The message then shows eight bytes from there, as the longest
            // rows run to megabytes.
            while (at < foreign.size() && at < expected.size() && foreign[at] == expected[at])
                ++at;
            QFAIL(qPrintable(QStringLiteral("chunks of %1: differs at %2: %3, expected %4")
                                 .arg(chunkSize)
                                 .arg(at)
                                 .arg(QString::fromLatin1(foreign.mid(at, 8).toHex(' ')),
                                      QString::fromLatin1(expected.mid(at, 8).toHex(' ')))));
        }
    }
}

void tst_ByteMapping::foreignUtf8OfRandomRanges()
{
    std::mt19937 random(20270102);
    // Mostly bytes that start, continue or break sequences, so that seams cut them.
    const std::string alphabet = "a\r\n\x80\x8f\xa0\xbf\xc2\xc3\xe0\xe2\xed\xef\xf0\xf4\xff";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 200);
    std::uniform_int_distribution<std::size_t> chunk(2, 9);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes(length(random), '\0');
        for (char &c : bytes)
            c = alphabet[pick(random)];
        const TextStore store(bytes, chunk(random));
        // May equal the size, which leaves a count of 0, and may fall inside a sequence or between
        // CR and LF.
        const std::size_t offset =
            std::uniform_int_distribution<std::size_t>(0, bytes.size())(random);
        const std::size_t count =
            std::uniform_int_distribution<std::size_t>(0, bytes.size() - offset)(random);
        // The range is expected to read as if nothing stood on either side: a continuation byte
        // whose lead lies before offset becomes U+FFFD.
        const QByteArray expected = ForeignTextFromBytes(bytes.substr(offset, count)).toUtf8();
        // Made in parts, as an incremental transfer sends it, cut where ForeignCut allows.
        QByteArray parts;
        const std::size_t end = offset + count;
        for (std::size_t from = offset; from < end;) {
            // Proposes a cut 1 to 4 bytes ahead, possibly beyond end. The loop finishes only if
            // the cut returned lies after from, and the parts match only if it does not pass end.
            const std::size_t to = Shown::ForeignCut(store, from + 1 + random() % 4, end);
            parts += ForeignUtf8FromBytes(store, from, to - from);
            from = to;
        }
        if (ForeignUtf8FromBytes(store, offset, count) != expected || parts != expected)
            QFAIL(qPrintable(QStringLiteral("bytes %1 of %2 (chunks of %3)")
                                 .arg(offset)
                                 .arg(bytesOf(bytes).toHex(' '))
                                 .arg(store.chunkSize())));
    }
}

// Creates a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ByteMapping)
#include "tst_bytemapping.moc"
