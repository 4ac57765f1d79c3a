// SPDX-License-Identifier: MIT
#include "shown.h"
#include "textstore.h"
#include "utf8.h"

#include <QTest>

#include <cstdint>
#include <string>
#include <vector>

// The byte mapping against a model written straight from the rules: UTF-8's definition
// (Unicode 3.9: the shortest form of a scalar value), one placeholder per byte of anything
// else, CR LF as one break, and UTF-16's pairs. Every scalar value is tried alone, next to
// invalid bytes and after each of the 256 bytes.
namespace {

bool isScalar(char32_t cp)
{
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// The scalar value that bytes[i, i + length) encode in UTF-8's shortest form, or -1.
long modelSequence(const std::string &bytes, std::size_t i, std::size_t length)
{
    if (i + length > bytes.size())
        return -1;
    static const unsigned char leadMask[] = {0, 0x80, 0xE0, 0xF0, 0xF8};
    static const unsigned char leadBits[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    static const long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if ((lead & leadMask[length]) != leadBits[length])
        return -1;
    long value = lead & ~leadMask[length] & 0xFF;
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80)
            return -1;
        value = value << 6 | (c & 0x3F);
    }
    if (value < smallest[length] || !isScalar(char32_t(value)))
        return -1;
    return value;
}

struct Model
{
    std::u16string units;
    std::vector<std::uint32_t> unitBytes;
};

Model model(const std::string &bytes)
{
    Model m;
    auto put = [&](char16_t unit, std::size_t from) {
        m.units += unit;
        m.unitBytes.push_back(std::uint32_t(from));
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes.compare(i, 2, "\r\n") == 0) {
            put(u'\n', i);
            i += 2;
            continue;
        }
        long cp = -1;
        std::size_t length = 1;
        for (; length <= 4 && cp < 0; ++length)
            cp = modelSequence(bytes, i, length);
        --length;
        const bool placeholder = cp < 0 || cp == '\r' || cp == '\n' || cp == 0x2028 ||
                                 cp == 0x2029 || cp == 0xFDD0 || cp == 0xFDD1;
        if (placeholder) {
            for (std::size_t k = 0; k < (cp < 0 ? 1 : length); ++k)
                put(char16_t(0xDC80 + static_cast<unsigned char>(bytes[i + k])), i + k);
            i += cp < 0 ? 1 : length;
        } else if (cp >= 0x10000) {
            put(char16_t(0xD800 + ((cp - 0x10000) >> 10)), i);
            put(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)), i);
            i += 4;
        } else {
            put(char16_t(cp), i);
            i += length;
        }
    }
    m.unitBytes.push_back(std::uint32_t(bytes.size()));
    return m;
}

QByteArray hex(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes.substr(0, 24)).toHex(' ');
}

// Decoding agrees with the model, unit by unit and byte by byte, and encoding gives the
// bytes back. Answers what differs, or nothing.
QByteArray mismatch(const std::string &bytes)
{
    const Model expected = model(bytes);
    std::u16string units(bytes.size(), u'\0');
    std::vector<std::uint32_t> unitBytes(bytes.size() + 1);
    units.resize(Shown::Decode(bytes, units.data(), unitBytes.data()));
    unitBytes.resize(units.size() + 1);
    if (units != expected.units)
        return "units differ for " + hex(bytes);
    if (unitBytes != expected.unitBytes)
        return "byte offsets differ for " + hex(bytes);
    if (Shown::Encode(units) != bytes)
        return "no round trip for " + hex(bytes);
    return {};
}

} // namespace

class tst_Shown : public QObject
{
    Q_OBJECT

private slots:
    void everyScalarValueInContext_data();
    void everyScalarValueInContext();
    void everyScalarValueAfterEveryByte();
    void eachUnitDecodesFromItsOwnBytes();
    void codePointEdgesAcrossChunks();
};

void tst_Shown::everyScalarValueInContext_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("alone") << QByteArray() << QByteArray();
    QTest::newRow("after an invalid byte") << QByteArray("\xff") << QByteArray();
    QTest::newRow("before an invalid byte") << QByteArray() << QByteArray("\xff");
    QTest::newRow("after a lone continuation") << QByteArray("\x80") << QByteArray();
    QTest::newRow("before a lone continuation") << QByteArray() << QByteArray("\x80");
    QTest::newRow("after a cut sequence") << QByteArray("\xf0\x9f\x94") << QByteArray();
    QTest::newRow("between breaks") << QByteArray("\r\n") << QByteArray("\r");
}

void tst_Shown::everyScalarValueInContext()
{
    // Each value in its context, many to a text, so that a failure still names a short
    // stretch. The sanitizers' build, which looks for memory faults, not wrong answers,
    // takes every 7th value; the other builds take every one.
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const char32_t step = qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 7 : 1;
    std::string text;
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += step) {
        if (isScalar(cp))
            text += before.toStdString() + Utf8Of(cp) + after.toStdString();
        if (cp % 4096 < step || cp + step > 0x10FFFF) {
            const QByteArray wrong = mismatch(text);
            if (!wrong.isEmpty())
                QFAIL(wrong.constData());
            text.clear();
        }
    }
}

void tst_Shown::everyScalarValueAfterEveryByte()
{
    // Each byte before scalar values, in one text per byte: before every one of them for
    // the bytes at the edges of UTF-8's ranges (a CR, a lone continuation, the first and
    // last leads of each length, a byte never in UTF-8), before every 61st for the rest.
    // The sanitizers' build takes a seventh of that, which still meets every pattern.
    const std::string edges("\r\x80\xbf\xc2\xdf\xe0\xed\xef\xf0\xf4\xff");
    const char32_t slower = qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 7 : 1;
    for (int b = 0; b < 256; ++b) {
        const char32_t step = (edges.find(char(b)) != std::string::npos ? 1 : 61) * slower;
        std::string text;
        for (char32_t cp = 0; cp <= 0x10FFFF; cp += step) {
            if (isScalar(cp)) {
                text += char(b);
                text += Utf8Of(cp);
            }
        }
        const QByteArray wrong = mismatch(text);
        if (!wrong.isEmpty())
            QFAIL(
                qPrintable(QStringLiteral("after byte %1: ").arg(b) + QString::fromLatin1(wrong)));
    }
}

void tst_Shown::eachUnitDecodesFromItsOwnBytes()
{
    // The bytes a character came from show that character and nothing else: the caret,
    // a deletion and a screen reader's offsets all rely on it. Both halves of a pair come
    // from the same four bytes.
    std::string text;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; cp += 251) {
        if (isScalar(cp))
            text +=
                Utf8Of(cp) + "\xc3" + Utf8Of(cp + 1 <= 0x10FFFF && isScalar(cp + 1) ? cp + 1 : 'x');
    }
    text += "\r\n\r\r\xe2\x80\xa8\xf0\x9f\x94\xa5\xf0\x9f\x98\x80";
    const Model m = model(text);
    for (std::size_t i = 0; i < m.units.size(); ++i) {
        std::size_t end = i + 1;
        while (end < m.units.size() && m.unitBytes[end] == m.unitBytes[i])
            ++end;
        const std::string own = text.substr(m.unitBytes[i], m.unitBytes[end] - m.unitBytes[i]);
        QCOMPARE(Shown::Decode(own), m.units.substr(i, end - i));
        i = end - 1;
    }
}

void tst_Shown::codePointEdgesAcrossChunks()
{
    // Two characters at every chunk edge: where a code point starts and where the next
    // one does, read through the store, agree with the model.
    const std::vector<char32_t> samples = {'a',
                                           0x7F,
                                           0x80,
                                           0x7FF,
                                           0x800,
                                           0xD7FF,
                                           0xE000,
                                           0xFFFD,
                                           0xFFFF,
                                           0x10000,
                                           0x1F525,
                                           0x1F600,
                                           0x20080,
                                           0x10FFFF};
    for (const char32_t a : samples) {
        for (const char32_t b : samples) {
            const std::string text = Utf8Of(a) + "\xff" + Utf8Of(b) + "\xe2\x80\xa8" + Utf8Of(a);
            const Model m = model(text);
            std::vector<bool> starts(text.size() + 1, false);
            for (const std::uint32_t start : m.unitBytes)
                starts[start] = true;
            for (std::size_t chunk = 2; chunk <= 5; ++chunk) {
                const TextStore store(text, chunk);
                for (std::size_t at = 0; at <= text.size(); ++at) {
                    std::size_t start = at;
                    while (!starts[start])
                        --start;
                    std::size_t next = at;
                    while (!starts[next])
                        ++next;
                    QCOMPARE(Shown::CodePointStart(store, at), start);
                    QCOMPARE(Shown::CodePointBoundary(store, at), next);
                }
            }
        }
    }
}

QTEST_APPLESS_MAIN(tst_Shown)
#include "tst_shown.moc"
