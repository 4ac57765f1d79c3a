// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

// How bytes divide into the characters the editing area and the tab strip show. Qt-free,
// so that the naming rule counts a caption's characters exactly as the tab shows them.
namespace ByteMapping {

// Length of the well-formed UTF-8 sequence at p (Unicode Table 3-7), or 0; cp gets its
// code point.
inline int WellFormedLength(const unsigned char *p, std::size_t avail, char32_t &cp)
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

// Code points that QTextDocument does not keep as themselves in plain text.
inline bool WidgetAltersCodePoint(char32_t cp)
{
    return cp == 0x2028 || cp == 0x2029 || cp == 0xFDD0 || cp == 0xFDD1;
}

// Bytes at the start of bytes (not empty) that show as one character: CR LF (one break),
// a well-formed sequence of a code point the widget keeps, or else one byte, shown as
// its placeholder.
inline std::size_t ShownCharacterLength(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    if (p[0] < 0x80)
        return p[0] == '\r' && bytes.size() > 1 && p[1] == '\n' ? 2 : 1;
    char32_t cp = 0;
    const int length = WellFormedLength(p, bytes.size(), cp);
    return length == 0 || WidgetAltersCodePoint(cp) ? 1 : std::size_t(length);
}

} // namespace ByteMapping
