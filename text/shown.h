// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextStore;

// The one rule between a page's bytes and the characters the editing area shows, and the
// only code that walks UTF-8.
//
// Well-formed UTF-8 is shown as its characters and CR LF as a line break ('\n'). Every
// other byte (invalid UTF-8, a lone CR or LF, and the bytes of the code points that would
// break or hide a line) is shown as the lone low surrogate EscapeBase + byte, which
// encoding turns back into that byte. A low surrogate right after a high surrogate is
// always the second half of a pair, never a placeholder: the decoder never writes a
// placeholder after a high surrogate, so decoding then encoding gives back any bytes.
namespace Shown {

constexpr char16_t EscapeBase = 0xDC80;

// Length of the well-formed UTF-8 sequence at p (Unicode Table 3-7), or 0; cp gets its
// code point.
int WellFormedLength(const unsigned char *p, std::size_t avail, char32_t &cp);

// Code points shown as placeholders although well-formed: they would end a line or vanish.
constexpr bool IsPlaceholderCodePoint(char32_t cp)
{
    return cp == 0x2028 || cp == 0x2029 || cp == 0xFDD0 || cp == 0xFDD1;
}

constexpr bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The code point that the start of bytes (not empty) shows, and the bytes it takes: CR LF
// (one break, '\n'), a well-formed sequence of a code point shown as itself, or else one
// byte (the placeholder EscapeBase + byte).
struct CodePoint
{
    char32_t value;
    std::size_t length;
};
CodePoint CodePointAt(std::string_view bytes);
inline std::size_t CodePointLength(std::string_view bytes)
{
    return CodePointAt(bytes).length;
}

// How text leaves the editor for other programs: a byte that is not part of a
// well-formed sequence becomes U+FFFD and every break (CR LF, a lone CR or LF) '\n'.
enum class Mode { Shown, Foreign };

// Decodes bytes into out, which has room for bytes.size() units (no byte yields more than
// one unit, four bytes yield two), and answers the units written. When unitBytes is not
// null it gets, for each unit, the offset of the byte it came from (both halves of a pair
// get the pair's first byte, so that nothing stands between them), and then one more
// entry: bytes.size().
std::size_t Decode(std::string_view bytes,
                   char16_t *out,
                   std::uint32_t *unitBytes = nullptr,
                   Mode mode = Mode::Shown);
std::u16string Decode(std::string_view bytes, Mode mode = Mode::Shown);

// The text for other programs (Mode::Foreign) as UTF-8, straight from the range of store
// without a text of units between: a well-formed sequence is its own bytes, every break
// '\n', and any other byte U+FFFD. ForeignUtf8 writes it to out, which has room for
// ForeignUtf8Size bytes (three a byte always do), and answers the bytes written.
std::size_t ForeignUtf8Size(const TextStore &store, std::size_t offset, std::size_t length);
std::size_t ForeignUtf8(const TextStore &store, std::size_t offset, std::size_t length, char *out);
// The first offset at or after offset (up to end) where a range may be cut so that the
// ForeignUtf8 of its two parts is that of the whole: between code points, and not
// between CR and LF.
std::size_t ForeignCut(const TextStore &store, std::size_t offset, std::size_t end);

// The bytes that units show: each '\n' (and U+2029, a paragraph break from outside)
// becomes CR LF, a placeholder its byte, a pair its four bytes; any other lone surrogate
// is written in UTF-8's form of its value, which decoding shows byte by byte, so nothing
// is dropped.
std::string Encode(std::u16string_view units);

// Where the code point holding bytes[i] starts, in bytes that hold the three before it and
// the three after it where there are such: inside a well-formed sequence, the sequence's
// first byte; anywhere else, i.
std::size_t CodePointStartIn(std::string_view bytes, std::size_t i);
// Where the code point holding offset starts, looking back no further than floor: an
// offset inside a well-formed sequence goes to the sequence's first byte.
std::size_t CodePointStart(const TextStore &store, std::size_t offset, std::size_t floor = 0);
// The first code point boundary at or after offset.
std::size_t CodePointBoundary(const TextStore &store, std::size_t offset);

} // namespace Shown
