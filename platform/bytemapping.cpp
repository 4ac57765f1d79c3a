// SPDX-License-Identifier: MIT
#include "bytemapping.h"

#include "shownchars.h"

#include <cstdint>
#include <utility>

namespace ByteMapping {
namespace {

constexpr char16_t ParagraphSeparator = 0x2029;
constexpr char16_t ReplacementCharacter = 0xFFFD;

// A code point as UTF-16: one unit, or a pair above the BMP.
char16_t *putCodePoint(char16_t *d, char32_t cp)
{
    if (cp >= 0x10000) {
        *d++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        *d++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        *d++ = char16_t(cp);
    }
    return d;
}

char *writeUtf8(char *d, char32_t cp)
{
    if (cp < 0x80) {
        *d++ = char(cp);
    } else if (cp < 0x800) {
        *d++ = char(0xC0 | (cp >> 6));
        *d++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = char(0xE0 | (cp >> 12));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    } else {
        *d++ = char(0xF0 | (cp >> 18));
        *d++ = char(0x80 | ((cp >> 12) & 0x3F));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    }
    return d;
}

} // namespace

QString Decode(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    // No byte yields more than one UTF-16 unit, except that four bytes yield two.
    QString out(qsizetype(n), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *const begin = d;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b == '\r' && i + 1 < n && p[i + 1] == '\n') {
                *d++ = u'\n';
                i += 2;
            } else if (b == '\r' || b == '\n') {
                *d++ = char16_t(EscapeBase + b);
                ++i;
            } else {
                *d++ = b;
                ++i;
            }
            continue;
        }
        char32_t cp = 0;
        const int len = WellFormedLength(p + i, n - i, cp);
        if (len == 0 || WidgetAltersCodePoint(cp)) {
            const int escaped = len == 0 ? 1 : len;
            for (int k = 0; k < escaped; ++k)
                *d++ = char16_t(EscapeBase + p[i + k]);
            i += escaped;
        } else {
            d = putCodePoint(d, cp);
            i += len;
        }
    }
    out.truncate(qsizetype(d - begin));
    return out;
}

namespace {

bool isPairAt(const char16_t *u, std::size_t i, std::size_t n)
{
    return u[i] >= 0xD800 && u[i] <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 &&
           u[i + 1] <= 0xDFFF;
}

bool isEscape(char16_t c)
{
    return c >= EscapeBase && c <= EscapeBase + 0xFF;
}

// Bytes that unit i encodes to (a pair counts at its first half).
std::size_t encodedLength(const char16_t *u, std::size_t i, std::size_t n)
{
    const char16_t c = u[i];
    if (c == u'\n' || c == ParagraphSeparator)
        return 2;
    if (c < 0x80 || isEscape(c))
        return 1;
    if (c < 0x800)
        return 2;
    return isPairAt(u, i, n) ? 4 : 3;
}

} // namespace

std::string Encode(QStringView text)
{
    const auto *u = reinterpret_cast<const char16_t *>(text.utf16());
    const std::size_t n = std::size_t(text.size());
    // Sized exactly first: one pass to measure is cheaper than growing a large text.
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80 && c != u'\n') {
            ++size;
            continue;
        }
        const std::size_t length = encodedLength(u, i, n);
        size += length;
        if (length == 4)
            ++i;
    }
    std::string out(size, '\0');
    char *d = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80 && c != u'\n') {
            *d++ = char(c);
        } else if (c == u'\n' || c == ParagraphSeparator) {
            *d++ = '\r';
            *d++ = '\n';
        } else if (isPairAt(u, i, n)) {
            d = writeUtf8(d, 0x10000 + (char32_t(c - 0xD800) << 10) + (u[i + 1] - 0xDC00));
            ++i;
        } else if (isEscape(c)) {
            *d++ = char(c - EscapeBase);
        } else {
            // Any other lone surrogate is written in UTF-8's form of its value, which
            // Decode escapes byte by byte: nothing is dropped.
            d = writeUtf8(d, c);
        }
    }
    return out;
}

std::string BytesFromForeignText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return Encode(text);
}

QString FromForeignText(QString text)
{
    return Decode(BytesFromForeignText(std::move(text)));
}

QString ToForeignText(QStringView shown)
{
    return ForeignTextFromBytes(Encode(shown));
}

QString ForeignTextFromBytes(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    QString out(qsizetype(n), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *const begin = d;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b == '\r' || b == '\n') {
            *d++ = u'\n';
            i += b == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (b < 0x80) {
            *d++ = b;
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = WellFormedLength(p + i, n - i, cp);
        if (len == 0) {
            *d++ = ReplacementCharacter;
            ++i;
        } else {
            d = putCodePoint(d, cp);
            i += len;
        }
    }
    out.truncate(qsizetype(d - begin));
    return out;
}

} // namespace ByteMapping
