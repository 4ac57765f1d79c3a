// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The code point properties that the character and word rules need, from tables generated
// out of the Unicode Character Database (unicodetables.cpp).
namespace Unicode {

// Grapheme_Cluster_Break, in the generator's order.
enum class GraphemeBreak : std::uint8_t {
    Other,
    CR,
    LF,
    Control,
    Extend,
    ZWJ,
    RegionalIndicator,
    Prepend,
    SpacingMark,
    L,
    V,
    T,
    LV,
    LVT,
};

// Word_Break, in the generator's order, with Qt's tailoring: FULL STOP is MidNum and COLON
// Other, so that "hi.there" and "a:b" are two words each.
enum class WordBreak : std::uint8_t {
    Other,
    CR,
    LF,
    Newline,
    Extend,
    ZWJ,
    Format,
    RegionalIndicator,
    Katakana,
    HebrewLetter,
    ALetter,
    SingleQuote,
    DoubleQuote,
    MidNumLet,
    MidLetter,
    MidNum,
    Numeric,
    ExtendNumLet,
    WSegSpace,
};

struct Properties
{
    GraphemeBreak grapheme;
    WordBreak word;
    bool extendedPictographic;
    bool space; // white space as Qt's text controls count it (QChar::isSpace)
};

Properties PropertiesOf(char32_t cp);

} // namespace Unicode
