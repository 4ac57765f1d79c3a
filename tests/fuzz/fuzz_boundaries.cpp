// SPDX-License-Identifier: MIT
// Character boundaries against a model of Unicode's grapheme cluster rules that segments
// the whole text forward from its start: the input is read as a run of pieces of mixed
// text (every plane, placeholders, CR and LF, combining marks, emoji sequences, flags,
// Hangul) in a store of small chunks, and every boundary the core gives, from any offset
// and in either direction, must be the model's and a code point boundary. The word moves
// must stay on code point boundaries within their line.
#include "../support/utf8.h"
#include "boundaries.h"
#include "shown.h"
#include "textstore.h"
#include "unicodetables.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The text the input stands for: each byte picks a piece, some take more bytes. No piece is
// longer than 8 bytes, so that no character of the longest input passes the rules' reach.
std::string text(const uint8_t *data, size_t size, size_t &at)
{
    // One or two of each class the rules tell apart, so that any few of them meet often.
    static const char32_t pieces[] = {
        'a',     ' ',     0x301,   0x903,  0x600,  0x200D, 0x1F44D, 0xA9,
        0x1F3FD, 0x1F1E6, 0x1F1E7, 0x1100, 0x1161, 0x11A8, 0xAC00,  0xAC01,
        0xE33,   0x200C,  0xFE0F,  0xAD,   0x85,   0x5D0,  0x65E5,  0x1D400,
    };
    static const char *const odd[] = {
        "\r",
        "\n",
        "\r\n",
        "\xFF",
        "\xC3",
        "\xED\xA0\x80",
        "\xF0\x9F\x94",
        "\xE2\x80\xA8",
    };
    std::string out;
    while (at < size) {
        const unsigned pick = data[at++] % 40;
        if (pick < 24) {
            out += Utf8Of(pieces[pick]);
        } else if (pick < 32) {
            out += odd[pick - 24];
        } else if (pick < 36 && at + 2 < size) {
            // Any code point of any plane, surrogates' encodings included (placeholders).
            const char32_t cp =
                (char32_t(data[at]) << 16 | char32_t(data[at + 1]) << 8 | data[at + 2]) % 0x110000;
            at += 3;
            out += Utf8Of(cp);
        } else if (at < size) {
            out += char(data[at++]); // a raw byte
        }
    }
    return out;
}

struct CodePoints
{
    std::vector<char32_t> values;
    std::vector<std::size_t> starts; // and one more: the end
};

// The code points shown, from the byte mapping (itself proved exhaustively).
CodePoints codePoints(const std::string &bytes)
{
    std::u16string units(bytes.size(), u'\0');
    std::vector<std::uint32_t> unitBytes(bytes.size() + 1);
    units.resize(Shown::Decode(bytes, units.data(), unitBytes.data()));
    CodePoints cps;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            cps.starts.push_back(unitBytes[i]);
            ++i;
        } else {
            cps.starts.push_back(unitBytes[i]);
        }
        cps.values.push_back(c);
    }
    cps.starts.push_back(bytes.size());
    return cps;
}

// The rules as Unicode writes them, each asked of the whole text before the pair.
std::vector<std::size_t> modelBoundaries(const CodePoints &cps)
{
    using G = Unicode::GraphemeBreak;
    const std::size_t n = cps.values.size();
    std::vector<G> kind(n);
    std::vector<bool> pictographic(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Unicode::Properties p = Unicode::PropertiesOf(cps.values[i]);
        kind[i] = cps.values[i] >= 0xDC80 && cps.values[i] <= 0xDCFF ? G::Control : p.grapheme;
        pictographic[i] = p.extendedPictographic;
    }
    const auto isControl = [&](std::size_t i) {
        return kind[i] == G::Control || kind[i] == G::CR || kind[i] == G::LF;
    };
    const auto breakBefore = [&](std::size_t i) {
        const G a = kind[i - 1];
        const G b = kind[i];
        if (a == G::CR && b == G::LF)
            return false; // GB3
        if (isControl(i - 1) || isControl(i))
            return true; // GB4, GB5
        if (a == G::L && (b == G::L || b == G::V || b == G::LV || b == G::LVT))
            return false; // GB6
        if ((a == G::LV || a == G::V) && (b == G::V || b == G::T))
            return false; // GB7
        if ((a == G::LVT || a == G::T) && b == G::T)
            return false; // GB8
        if (b == G::Extend || b == G::ZWJ)
            return false; // GB9
        if (b == G::SpacingMark)
            return false; // GB9a
        if (a == G::Prepend)
            return false;                     // GB9b
        if (a == G::ZWJ && pictographic[i]) { // GB11
            std::size_t j = i - 1;
            while (j > 0 && kind[j - 1] == G::Extend && !pictographic[j - 1])
                --j;
            if (j > 0 && pictographic[j - 1])
                return false;
        }
        if (a == G::RegionalIndicator && b == G::RegionalIndicator) { // GB12, GB13
            std::size_t run = 0;
            for (std::size_t j = i; j > 0 && kind[j - 1] == G::RegionalIndicator; --j)
                ++run;
            if (run % 2 == 1)
                return false;
        }
        return true; // GB999
    };
    std::vector<std::size_t> boundaries{0};
    for (std::size_t i = 1; i < n; ++i) {
        if (breakBefore(i))
            boundaries.push_back(cps.starts[i]);
    }
    if (n > 0)
        boundaries.push_back(cps.starts[n]);
    return boundaries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] < 128 ? 2 + data[0] % 13 : TextStore::DefaultChunkSize;
    std::size_t at = 1;
    const std::string bytes = text(data, size, at);
    const TextStore store(bytes, chunk);
    const CodePoints cps = codePoints(bytes);
    const std::vector<std::size_t> model = modelBoundaries(cps);
    const auto isCodePointStart = [&](std::size_t offset) {
        return std::binary_search(cps.starts.begin(), cps.starts.end(), offset);
    };

    std::vector<std::size_t> forward{0};
    for (std::size_t i = 0; i < bytes.size();)
        forward.push_back(i = Boundaries::NextCharacter(store, i));
    std::vector<std::size_t> backward{bytes.size()};
    for (std::size_t i = bytes.size(); i > 0;)
        backward.insert(backward.begin(), i = Boundaries::PreviousCharacter(store, i));
    const std::vector<std::size_t> &expected = model;
    check(forward == expected);
    check(backward == expected);
    for (const std::size_t boundary : forward)
        check(isCodePointStart(boundary));

    for (std::size_t offset = 0; offset <= bytes.size(); ++offset) {
        const bool boundary = std::binary_search(expected.begin(), expected.end(), offset);
        check(Boundaries::IsCharacterBoundary(store, offset) == boundary);
        const auto next = std::lower_bound(expected.begin(), expected.end(), offset);
        check(Boundaries::CharacterBoundaryAtOrAfter(store, offset) == *next);
        if (isCodePointStart(offset) && offset < bytes.size()) {
            check(Boundaries::NextCharacter(store, offset) ==
                  *std::upper_bound(expected.begin(), expected.end(), offset));
            check(Boundaries::PreviousCharacter(store, offset) ==
                  (offset == 0 ? 0 : *std::prev(next)));
        }
    }

    // Words: a few offsets of each line, each answer a code point start within the line.
    for (std::size_t line = 0; line < store.lineCount(); ++line) {
        const std::size_t start = store.lineStart(line);
        const std::size_t end = store.lineEnd(line);
        for (std::size_t k = 0; k < 16; ++k) {
            const std::size_t offset = start + (end - start) * k / 15;
            if (!isCodePointStart(offset))
                continue;
            const std::size_t next = Boundaries::NextWord(store, offset, end);
            check(isCodePointStart(next) && next <= end && (next > offset || offset == end));
            const std::size_t previous = Boundaries::PreviousWord(store, offset, start);
            check(isCodePointStart(previous) && previous >= start &&
                  (previous < offset || offset == start));
            const Boundaries::Range word = Boundaries::WordAt(store, offset, start, end);
            check(isCodePointStart(word.start) && isCodePointStart(word.end));
            check(start <= word.start && word.start <= offset && offset <= word.end &&
                  word.end <= end);
        }
    }
    return 0;
}
