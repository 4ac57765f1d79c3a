// SPDX-License-Identifier: MIT
#include "shown.h"

#include "textstore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Shown {

namespace {

// Turns bytes into UTF-16 units and back, and finds where characters start in a store. Decoding,
// the walk for other programs and the search for a sequence's first byte rest on one strict UTF-8
// check, so they agree on which bytes form a sequence. Encoding runs the other way and turns a
// placeholder unit back into its byte. Text for other programs is read piece by piece from the
// store into a sink that either counts or writes. Nothing is kept between calls; output buffers
// belong to the caller, who must size them first.
constexpr char16_t ParagraphSeparator = 0x2029;
constexpr char16_t ReplacementCharacter = 0xFFFD;

bool isHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool isPlaceholder(char16_t c)
{
    return c >= EscapeBase && c <= EscapeBase + 0xFF;
}

// Does not refuse surrogates, and Encode relies on that: a lone 0xD800 comes out as ED A0 80
// instead of being lost.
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

// Bytes unit i encodes to; a pair counts at its first half.
std::size_t encodedLength(std::u16string_view u, std::size_t i)
{
    const char16_t c = u[i];
    if (c == u'\n' || c == ParagraphSeparator)
        return 2;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    // Tested before the placeholder range, since a second half may lie in it: D800 DC80 is U+10080
    // and takes four bytes, while DC80 alone takes one.
    if (isHigh(c) && i + 1 < u.size() && isLow(u[i + 1]))
        return 4;
    return isPlaceholder(c) ? 1 : 3;
}

// Eight bytes at p that all stand for themselves in Mode::Foreign: ASCII but CR and LF.
bool plainWord(const unsigned char *p)
{
    std::uint64_t w = 0;
    // Copied rather than read through a cast pointer, because a run may start at an address not
    // aligned for eight bytes.
    std::memcpy(&w, p, sizeof w);
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    // Nonzero exactly when some byte of v is zero: 00 - 01 borrows and sets the high bit, which ~v
    // lets through. The XOR below turns each CR or LF into such a zero byte.
    auto hasZero = [](std::uint64_t v) {
        return (v - ones) & ~v & highs;
    };
    return ((w & highs) | hasZero(w ^ (ones * '\r')) | hasZero(w ^ (ones * '\n'))) == 0;
}

bool plainByte(unsigned char b)
{
    return b < 0x80 && b != '\r' && b != '\n';
}

// Walks a range of store as Mode::Foreign does, handing out what it becomes in UTF-8: runs
// of bytes kept as they are (sink.keep), and the bytes of '\n' or U+FFFD (sink.put).
template<typename Sink>
void walkForeign(const TextStore &store, std::size_t offset, std::size_t length, Sink &sink)
{
    // Listed up front so that a code point cut by a seam can look ahead into the pieces that
    // follow.
    std::vector<std::string_view> pieces;
    for (const std::string_view piece : store.pieces(offset, length))
        pieces.push_back(piece);
    // One code point from p, which has avail bytes (all that is left, or at least four):
    // the bytes it takes.
    auto step = [&](const unsigned char *p, std::size_t avail) -> std::size_t {
        const unsigned char b = p[0];
        if (b == '\r' || b == '\n') {
            sink.put("\n", 1);
            // A CR LF yields one '\n' but takes two bytes; a CR that ends the range counts as a
            // break by itself.
            return b == '\r' && avail > 1 && p[1] == '\n' ? 2 : 1;
        }
        if (b < 0x80) {
            sink.keep(p, 1);
            return 1;
        }
        char32_t cp = 0;
        const int sequence = WellFormedLength(p, avail, cp);
        if (sequence == 0) {
            sink.put("\xEF\xBF\xBD", 3);
            return 1;
        }
        sink.keep(p, std::size_t(sequence));
        return std::size_t(sequence);
    };
    std::size_t skip = 0; // bytes of the next piece already taken across a seam
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const auto *p = reinterpret_cast<const unsigned char *>(pieces[k].data());
        const std::size_t n = pieces[k].size();
        const bool last = k + 1 == pieces.size();
        // The carried count can exceed a short piece, so only what fits is taken here and the rest
        // stays in skip for the next one.
        std::size_t i = std::min(skip, n);
        skip -= i;
        while (i < n) {
            std::size_t j = i;
            while (j + 8 <= n && plainWord(p + j))
                j += 8;
            while (j < n && plainByte(p[j]))
                ++j;
            if (j > i) {
                sink.keep(p + i, j - i);
                i = j;
                continue;
            }
            // Four bytes hold the longest sequence, and after the last piece nothing can follow,
            // so in both cases step sees enough to decide in place.
            if (n - i >= 4 || last) {
                i += step(p + i, n - i);
                continue;
            }
            // A code point that may go on in the pieces after this one (a sequence is
            // never longer than four bytes).
            unsigned char window[4] = {};
            std::size_t have = 0;
            for (std::size_t q = k, from = i; q < pieces.size() && have < 4; ++q, from = 0) {
                const std::size_t take = std::min(pieces[q].size() - from, 4 - have);
                std::memcpy(window + have, pieces[q].data() + from, take);
                have += take;
            }
            // With E2 82 ending this piece and AC starting the next, taken is 3 but only 2 bytes
            // are left here, so skip becomes 1. The sink is handed the local window, so it must
            // use the bytes during the call and not keep the pointer.
            const std::size_t taken = step(window, have);
            if (taken <= n - i) {
                i += taken;
            } else {
                skip = taken - (n - i);
                i = n;
            }
        }
    }
}

// Fed by the same walk as WriteSink, so the size it counts is the size the other writes for the
// same range.
struct SizeSink
{
    std::size_t size = 0;
    void keep(const unsigned char *, std::size_t n) { size += n; }
    void put(const char *, std::size_t n) { size += n; }
};

struct WriteSink
{
    char *out;
    void keep(const unsigned char *p, std::size_t n)
    {
        std::memcpy(out, p, n);
        out += n;
    }
    void put(const char *p, std::size_t n)
    {
        std::memcpy(out, p, n);
        out += n;
    }
};

} // namespace

// Reads p[0] unasked, so avail must be at least 1. cp is set only on success. For example E2 82 AC
// gives 0x2000 | 0x80 | 0x2C = U+20AC.
int WellFormedLength(const unsigned char *p, std::size_t avail, char32_t &cp)
{
    const unsigned char b = p[0];
    auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < avail && p[i] >= lo && p[i] <= hi;
    };
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
        if (!cont(1))
            return 0;
        cp = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        // The second byte's limits shut out overlong forms after E0 (below U+0800) and the
        // surrogates after ED (D800 to DFFF).
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2))
            return 0;
        cp = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // Here the limits keep the result between U+10000 (F0 90 80 80) and U+10FFFF (F4 8F BF
        // BF).
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2) || !cont(3))
            return 0;
        cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
             (p[3] & 0x3F);
        return 4;
    }
    // ASCII ends up here too, so decoding loops must handle bytes below 0x80 before they call.
    return 0;
}

CodePoint CodePointAt(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char b = p[0];
    if (b < 0x80) {
        if (b == '\r' && bytes.size() > 1 && p[1] == '\n')
            return {U'\n', 2};
        return {b == '\r' || b == '\n' ? char32_t(EscapeBase + b) : char32_t(b), 1};
    }
    char32_t cp = 0;
    const int length = WellFormedLength(p, bytes.size(), cp);
    // Takes only the first byte of a hidden code point. Its continuation bytes fail the check on
    // the next calls and become placeholders in turn, as Decode writes them: U+2028 (E2 80 A8)
    // shows as DD62 DD00 DD28.
    if (length == 0 || IsPlaceholderCodePoint(cp))
        return {char32_t(EscapeBase + b), 1};
    return {cp, std::size_t(length)};
}

// unitBytes needs room for bytes.size() + 1 entries, because the closing entry comes after the
// last unit.
std::size_t Decode(std::string_view bytes, char16_t *out, std::uint32_t *unitBytes, Mode mode)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    const bool shown = mode == Mode::Shown;
    char16_t *d = out;
    std::size_t i = 0;
    // One unit from the byte at `from`.
    auto put = [&](char16_t unit, std::size_t from) {
        if (unitBytes)
            unitBytes[d - out] = std::uint32_t(from);
        *d++ = unit;
    };
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b == '\r' && i + 1 < n && p[i + 1] == '\n') {
                put(u'\n', i);
                i += 2;
            } else if (b == '\r' || b == '\n') {
                put(shown ? char16_t(EscapeBase + b) : u'\n', i);
                ++i;
            } else {
                put(b, i);
                ++i;
            }
            continue;
        }
        char32_t cp = 0;
        const int length = WellFormedLength(p + i, n - i, cp);
        if (length == 0) {
            put(shown ? char16_t(EscapeBase + b) : ReplacementCharacter, i);
            ++i;
        } else if (shown && IsPlaceholderCodePoint(cp)) {
            for (int k = 0; k < length; ++k)
                put(char16_t(EscapeBase + p[i + std::size_t(k)]), i + std::size_t(k));
            i += std::size_t(length);
        } else if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: its top bits 0x3D give D83D and its low
            // ten bits 0x200 give DE00.
            put(char16_t(0xD800 + ((cp - 0x10000) >> 10)), i);
            put(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)), i);
            i += 4;
        } else {
            put(char16_t(cp), i);
            i += std::size_t(length);
        }
    }
    if (unitBytes)
        unitBytes[d - out] = std::uint32_t(n);
    return std::size_t(d - out);
}

std::u16string Decode(std::string_view bytes, Mode mode)
{
    std::u16string out(bytes.size(), u'\0');
    out.resize(Decode(bytes, out.data(), nullptr, mode));
    return out;
}

std::size_t ForeignUtf8Size(const TextStore &store, std::size_t offset, std::size_t length)
{
    SizeSink sink;
    walkForeign(store, offset, length, sink);
    return sink.size;
}

std::size_t ForeignUtf8(const TextStore &store, std::size_t offset, std::size_t length, char *out)
{
    WriteSink sink{out};
    walkForeign(store, offset, length, sink);
    return std::size_t(sink.out - out);
}

std::size_t ForeignCut(const TextStore &store, std::size_t offset, std::size_t end)
{
    if (offset >= end)
        return end;
    std::size_t cut = std::min(CodePointBoundary(store, offset), end);
    // An offset between CR and LF moves past the LF, so the break is not counted once in each
    // part: in "a\r\nb", 2 becomes 3. Testing cut < end first also keeps the read of the byte at
    // cut inside the range.
    if (cut > 0 && cut < end && store.at(cut - 1) == '\r' && store.at(cut) == '\n')
        ++cut;
    return cut;
}

std::string Encode(std::u16string_view u)
{
    // Sized exactly first: one pass to measure is cheaper than growing a large text.
    std::size_t size = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        const std::size_t length = encodedLength(u, i);
        size += length;
        // Only a pair measures four, so its second half is skipped here and not measured again.
        if (length == 4)
            ++i;
    }
    // The loop below writes without a bounds check, so its branches must produce exactly the
    // lengths encodedLength gave.
    std::string out(size, '\0');
    char *d = out.data();
    for (std::size_t i = 0; i < u.size(); ++i) {
        const char16_t c = u[i];
        if (c == u'\n' || c == ParagraphSeparator) {
            *d++ = '\r';
            *d++ = '\n';
        } else if (c < 0x80) {
            *d++ = char(c);
        } else if (encodedLength(u, i) == 4) {
            d = writeUtf8(d, 0x10000 + (char32_t(c - 0xD800) << 10) + (u[i + 1] - 0xDC00));
            ++i;
        } else if (isPlaceholder(c)) {
            *d++ = char(c - EscapeBase);
        } else {
            // Also takes lone surrogates that are no placeholder: DD80 becomes ED B6 80, which the
            // strict check refuses when it is decoded again.
            d = writeUtf8(d, c);
        }
    }
    return out;
}

std::size_t CodePointStartIn(std::string_view bytes, std::size_t i)
{
    if (i >= bytes.size() || !IsContinuationByte(bytes[i]))
        return i;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    // Tries i - 1, i - 2 and i - 3 at most, as a sequence has no more than three continuation
    // bytes.
    for (std::size_t lead = i; lead-- > 0 && i - lead < 4;) {
        if (IsContinuationByte(bytes[lead]))
            continue;
        char32_t cp = 0;
        const int length = WellFormedLength(p + lead, bytes.size() - lead, cp);
        const bool whole = length > 0 && !IsPlaceholderCodePoint(cp);
        // The sequence must reach past i: in C3 A9 80 the lead at 0 covers two bytes, so the stray
        // 80 at 2 starts itself.
        return whole && lead + std::size_t(length) > i ? lead : i;
    }
    return i;
}

std::size_t CodePointStart(const TextStore &store, std::size_t offset, std::size_t floor)
{
    if (offset >= store.size() || !IsContinuationByte(store.at(offset)))
        return offset;
    const std::size_t from = std::max(floor, offset >= 3 ? offset - 3 : 0);
    // Seven bytes are the three before offset, its own and the three after, which hold any
    // sequence that covers it.
    const std::string near = store.text(from, std::min(store.size() - from, std::size_t(7)));
    return from + CodePointStartIn(near, offset - from);
}

std::size_t CodePointBoundary(const TextStore &store, std::size_t offset)
{
    const std::size_t start = CodePointStart(store, offset);
    if (start == offset)
        return offset;
    // For E2 82 AC at 0, offset 1 has start 0 and moves on to 3.
    return start +
           CodePointLength(store.text(start, std::min<std::size_t>(4, store.size() - start)));
}

} // namespace Shown
