// SPDX-License-Identifier: MIT
#include "bytemapping.h"

#include <cstdint>

namespace ByteMapping {
namespace {

constexpr char16_t ParagraphSeparator = 0x2029;
constexpr char16_t ReplacementCharacter = 0xFFFD;

// Code points that QTextDocument does not keep as themselves in plain text.
bool widgetAltersCodePoint(char32_t cp)
{
    return cp == 0x2028 || cp == 0x2029 || cp == 0xFDD0 || cp == 0xFDD1;
}

// Length of the well-formed UTF-8 sequence at p (Unicode Table 3-7), or 0.
int wellFormedLength(const unsigned char *p, std::size_t avail, char32_t &cp)
{
    const unsigned char b = p[0];
    auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < avail && p[i] >= lo && p[i] <= hi;
    };
    if (b >= 0xC2 && b <= 0xDF) {
        if (!cont(1))
            return 0;
        cp = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2))
            return 0;
        cp = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2) || !cont(3))
            return 0;
        cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
             (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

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
        const int len = wellFormedLength(p + i, n - i, cp);
        if (len == 0 || widgetAltersCodePoint(cp)) {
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

QString FromForeignText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return Decode(Encode(text));
}

QString ToForeignText(QStringView shown)
{
    const std::string bytes = Encode(shown);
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
        const int len = wellFormedLength(p + i, n - i, cp);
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
