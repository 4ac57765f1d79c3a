// SPDX-License-Identifier: MIT
#include "boundaries.h"

#include "shown.h"
#include "textstore.h"
#include "unicodetables.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace Boundaries {

namespace {

using Shown::CodePoint;
using Unicode::GraphemeBreak;

// The store's bytes through a window of a few KiB, so that walking a stretch of text costs
// one copy per window rather than a chunk lookup per byte.
class Reader
{
public:
    explicit Reader(const TextStore &store)
        : m_store(store)
        , m_size(store.size())
    {
    }

    std::size_t size() const { return m_size; }

    // The code point shown from offset at, a code point start before size().
    CodePoint at(std::size_t at) { return Shown::CodePointAt(window(at, 4)); }

    // The start of the code point that ends at `end` (not 0), a code point boundary.
    std::size_t startBefore(std::size_t end) { return snapped(end - 1); }

    // The start of the code point that holds offset at (the CR of a CR LF for its LF).
    std::size_t snapped(std::size_t at)
    {
        if (at >= m_size)
            return m_size;
        const std::size_t from = at >= 3 ? at - 3 : 0;
        const std::string_view near = window(from, at - from + 4);
        const std::size_t i = at - from;
        if (near[i] == '\n' && i > 0 && near[i - 1] == '\r')
            return at - 1;
        return from + Shown::CodePointStartIn(near, i);
    }

    // Bytes [offset, offset + length), length at most a few KiB.
    std::string_view bytes(std::size_t offset, std::size_t length)
    {
        return window(offset, length);
    }

private:
    static constexpr std::size_t FirstBlock = 32;
    static constexpr std::size_t Block = 4096;

    // Bytes [offset, offset + length) cut at the end of the text, from the window.
    std::string_view window(std::size_t offset, std::size_t length)
    {
        length = std::min(length, m_size - offset);
        if (offset < m_from || offset + length > m_from + m_bytes.size()) {
            // Most questions need a few bytes: the first window is small.
            const std::size_t block = m_bytes.empty() ? FirstBlock : Block;
            m_from = offset > block / 2 ? offset - block / 2 : 0;
            m_bytes = m_store.text(m_from, std::min(2 * block, m_size - m_from));
        }
        return std::string_view(m_bytes).substr(offset - m_from, length);
    }

    const TextStore &m_store;
    std::size_t m_size;
    std::size_t m_from = 0;
    std::string m_bytes;
};

// Characters ---------------------------------------------------------------------------

struct Grapheme
{
    GraphemeBreak kind;
    bool pictographic;
};

Grapheme graphemeOf(char32_t cp)
{
    const Unicode::Properties p = Unicode::PropertiesOf(cp);
    return {p.grapheme, p.extendedPictographic};
}

// What the pair rules say between two code points; the last two depend on what comes before.
enum class Rule { Break, Join, EmojiSequence, RegionalPair };

Rule pairRule(Grapheme a, Grapheme b)
{
    using G = GraphemeBreak;
    const auto control = [](G g) {
        return g == G::CR || g == G::LF || g == G::Control;
    };
    if (a.kind == G::CR && b.kind == G::LF)
        return Rule::Join; // GB3
    if (control(a.kind) || control(b.kind))
        return Rule::Break; // GB4, GB5
    const auto in = [](G g, std::initializer_list<G> set) {
        return std::find(set.begin(), set.end(), g) != set.end();
    };
    if ((a.kind == G::L && in(b.kind, {G::L, G::V, G::LV, G::LVT})) ||
        (in(a.kind, {G::LV, G::V}) && in(b.kind, {G::V, G::T})) ||
        (in(a.kind, {G::LVT, G::T}) && b.kind == G::T))
        return Rule::Join; // GB6, GB7, GB8
    if (in(b.kind, {G::Extend, G::ZWJ, G::SpacingMark}) || a.kind == G::Prepend)
        return Rule::Join; // GB9, GB9a, GB9b
    if (a.kind == G::ZWJ && b.pictographic)
        return Rule::EmojiSequence; // GB11
    if (a.kind == G::RegionalIndicator && b.kind == G::RegionalIndicator)
        return Rule::RegionalPair; // GB12, GB13
    return Rule::Break;
}

std::size_t floorOf(std::size_t at)
{
    return at > Reach ? at - Reach : 0;
}

// Whether an Extended_Pictographic, then only Extend, comes before the ZWJ at zwj.
bool afterPictographic(Reader &reader, std::size_t zwj)
{
    const std::size_t floor = floorOf(zwj);
    for (std::size_t at = zwj; at > floor;) {
        at = reader.startBefore(at);
        const Grapheme g = graphemeOf(reader.at(at).value);
        if (g.pictographic)
            return true;
        if (g.kind != GraphemeBreak::Extend)
            return false;
    }
    return false;
}

// Regional indicators in the run that ends at end. Each is the four bytes F0 9F 87 A6..BF,
// so the run is counted on the bytes, a block at a time: a long line of flags costs a scan
// of bytes, not a property lookup a code point.
std::size_t indicatorsBefore(Reader &reader, std::size_t end)
{
    const std::size_t floor = floorOf(end);
    std::size_t count = 0;
    for (std::size_t at = end; at >= floor + 4;) {
        const std::size_t take = std::min<std::size_t>((at - floor) / 4, 512) * 4;
        const std::string_view block = reader.bytes(at - take, take);
        for (std::size_t i = take; i >= 4; i -= 4, ++count) {
            const auto *p = reinterpret_cast<const unsigned char *>(block.data() + i - 4);
            if (p[0] != 0xF0 || p[1] != 0x9F || p[2] != 0x87 || p[3] < 0xA6 || p[3] > 0xBF)
                return count;
        }
        at -= take;
    }
    return count;
}

// Whether the code point a (starting at aStart) and b (starting at at) are one character.
bool joined(Reader &reader, std::size_t aStart, Grapheme a, std::size_t at, Grapheme b)
{
    switch (pairRule(a, b)) {
    case Rule::Break:
        return false;
    case Rule::Join:
        return true;
    case Rule::EmojiSequence:
        return afterPictographic(reader, aStart);
    case Rule::RegionalPair:
        return indicatorsBefore(reader, at) % 2 == 1;
    }
    return false;
}

// Words as Qt's text controls move by them -----------------------------------------------

enum class Run { Space, Separator, Word };

Run runOf(char32_t cp)
{
    if (Unicode::PropertiesOf(cp).space)
        return Run::Space;
    switch (cp) {
    case '.':
    case ',':
    case '?':
    case '!':
    case '@':
    case '#':
    case '$':
    case ':':
    case ';':
    case '-':
    case '<':
    case '>':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case '=':
    case '/':
    case '+':
    case '%':
    case '&':
    case '^':
    case '*':
    case '\'':
    case '"':
    case '`':
    case '~':
    case '|':
    case '\\':
        return Run::Separator;
    default:
        return Run::Word;
    }
}

} // namespace

std::size_t NextCharacter(const TextStore &store, std::size_t offset, std::size_t reach)
{
    Reader reader(store);
    if (offset >= reader.size())
        return reader.size();
    const std::size_t from = reader.snapped(offset);
    std::size_t aStart = from;
    CodePoint a = reader.at(from);
    Grapheme ga = graphemeOf(a.value);
    std::size_t at = from + a.length;
    while (at < reader.size() && at - from <= reach) {
        const CodePoint b = reader.at(at);
        const Grapheme gb = graphemeOf(b.value);
        if (!joined(reader, aStart, ga, at, gb))
            break;
        aStart = at;
        ga = gb;
        at += b.length;
    }
    return at;
}

std::size_t PreviousCharacter(const TextStore &store, std::size_t offset)
{
    Reader reader(store);
    const std::size_t to = reader.snapped(offset);
    if (to == 0)
        return 0;
    std::size_t at = reader.startBefore(to);
    while (at > 0 && to - at <= Reach) {
        const std::size_t before = reader.startBefore(at);
        if (!joined(reader,
                    before,
                    graphemeOf(reader.at(before).value),
                    at,
                    graphemeOf(reader.at(at).value)))
            break;
        at = before;
    }
    return at;
}

bool IsCharacterBoundary(const TextStore &store, std::size_t offset)
{
    Reader reader(store);
    if (offset == 0 || offset >= reader.size())
        return true;
    if (reader.snapped(offset) != offset)
        return false;
    const std::size_t before = reader.startBefore(offset);
    return !joined(reader,
                   before,
                   graphemeOf(reader.at(before).value),
                   offset,
                   graphemeOf(reader.at(offset).value));
}

std::size_t
CharacterBoundaryAtOrAfter(const TextStore &store, std::size_t offset, std::size_t reach)
{
    return IsCharacterBoundary(store, offset) ? std::min(offset, store.size())
                                              : NextCharacter(store, offset, reach);
}

std::size_t NextWord(const TextStore &store, std::size_t offset, std::size_t lineEnd)
{
    Reader reader(store);
    std::size_t at = reader.snapped(offset);
    if (at >= lineEnd)
        return offset;
    const auto runAt = [&](std::size_t i, CodePoint &c) {
        c = reader.at(i);
        return runOf(c.value);
    };
    CodePoint c{};
    if (runAt(at, c) == Run::Separator) {
        do
            at += c.length;
        while (at < lineEnd && runAt(at, c) == Run::Separator);
    } else {
        while (at < lineEnd && runAt(at, c) == Run::Word)
            at += c.length;
    }
    while (at < lineEnd && runAt(at, c) == Run::Space)
        at += c.length;
    return at;
}

std::size_t PreviousWord(const TextStore &store, std::size_t offset, std::size_t lineStart)
{
    Reader reader(store);
    std::size_t at = reader.snapped(offset);
    if (at <= lineStart)
        return offset;
    // The run of the code point before at, and where that code point starts.
    std::size_t start = 0;
    const auto runBefore = [&](std::size_t i) {
        start = reader.startBefore(i);
        return runOf(reader.at(start).value);
    };
    while (at > lineStart && runBefore(at) == Run::Space)
        at = start;
    if (at > lineStart && runBefore(at) == Run::Separator) {
        do
            at = start;
        while (at > lineStart && runBefore(at) == Run::Separator);
    } else {
        while (at > lineStart && runBefore(at) == Run::Word)
            at = start;
    }
    return at;
}

Range WordAt(const TextStore &store, std::size_t offset, std::size_t lineStart, std::size_t lineEnd)
{
    Reader reader(store);
    const std::size_t at = std::clamp(reader.snapped(offset), lineStart, lineEnd);
    const auto runAt = [&](std::size_t i) {
        return runOf(reader.at(i).value);
    };
    // The start as Qt's cursor finds a word's: a word back from one character on, except
    // at the line's end after a space or a separator, which is a start already.
    std::size_t start = at;
    if (at > lineStart && at < lineEnd) {
        start = PreviousWord(store, at + reader.at(at).length, lineStart);
    } else if (at > lineStart && runAt(reader.startBefore(at)) == Run::Word) {
        start = PreviousWord(store, at, lineStart);
    }
    // The end: over a run of separators, or of word characters, never the spaces after.
    std::size_t end = start;
    const Run run = end < lineEnd ? runAt(end) : Run::Space;
    while (end < lineEnd && run != Run::Space && runAt(end) == run)
        end += reader.at(end).length;
    return {start, end};
}

} // namespace Boundaries
