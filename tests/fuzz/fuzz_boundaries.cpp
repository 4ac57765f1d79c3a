// SPDX-License-Identifier: MIT
// Character boundaries against a model of Unicode's grapheme cluster rules that segments
// the whole text forward from its start: the input is read as a run of pieces of mixed
// text (every plane, placeholders, CR and LF, combining marks, emoji sequences, flags,
// Hangul) in a store of small chunks, and every boundary the core gives, from any offset
// and in either direction, must be the model's and a code point boundary. The word moves
// must stay on code point boundaries within their line.
//
// Then the editing core on the same text, against a model of the keys written on the code
// points: where a caret may stand, Left and Right (the model's characters, a line break one),
// Ctrl+Left and Ctrl+Right (Qt's runs of word characters, separators and white space, with
// Qt's own white space), and the deletions (Backspace a code point, Delete a character,
// Ctrl+Backspace and Ctrl+Delete a word), from every caret position and then as a run of keys
// that edits the text, which undo must take back to the start and redo forward again.
#include "../support/utf8.h"
#include "boundaries.h"
#include "editing.h"
#include "shown.h"
#include "textdocument.h"
#include "textstore.h"
#include "unicodetables.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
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

// Qt's word moves (QTextLayout's SkipWords): a code point is white space, a separator or a
// word character.
enum class Run { Space, Separator, Word };

Run runOf(char32_t cp)
{
    static const std::u32string separators = U".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    if (QChar::isSpace(cp))
        return Run::Space;
    return separators.find(cp) != std::u32string::npos ? Run::Separator : Run::Word;
}

// The keys on a text as its code points: positions are indices into cps (n is the end), and
// a line break is the one code point '\n' (the decoder's CR LF).
struct KeyModel
{
    explicit KeyModel(const std::string &bytes)
        : cps(codePoints(bytes))
        , boundaries(modelBoundaries(cps))
    {
        const std::size_t n = count();
        lineStarts.resize(n + 1);
        lineEnds.resize(n + 1);
        for (std::size_t i = 0; i <= n; ++i)
            lineStarts[i] = i > 0 && !isBreak(i - 1) ? lineStarts[i - 1] : i;
        for (std::size_t i = n + 1; i-- > 0;)
            lineEnds[i] = i < n && !isBreak(i) ? lineEnds[i + 1] : i;
    }

    std::size_t count() const { return cps.values.size(); }
    std::size_t offset(std::size_t i) const { return cps.starts[i]; }
    std::size_t indexOf(std::size_t offset) const
    {
        return std::size_t(std::lower_bound(cps.starts.begin(), cps.starts.end(), offset) -
                           cps.starts.begin());
    }
    bool isBreak(std::size_t i) const { return i < count() && cps.values[i] == U'\n'; }
    // The first code point of the line of i, and its line break (or the end).
    std::size_t lineStart(std::size_t i) const { return lineStarts[i]; }
    std::size_t lineEnd(std::size_t i) const { return lineEnds[i]; }
    // The caret at or before a byte offset: a code point's start (CR LF is one) or the end.
    std::size_t snapped(std::size_t offset) const
    {
        offset = std::min(offset, cps.starts.back());
        return *std::prev(std::upper_bound(cps.starts.begin(), cps.starts.end(), offset));
    }
    std::size_t nextCharacter(std::size_t offset) const
    {
        const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), offset);
        return next == boundaries.end() ? offset : *next;
    }
    std::size_t previousCharacter(std::size_t offset) const
    {
        const auto at = std::lower_bound(boundaries.begin(), boundaries.end(), offset);
        return at == boundaries.begin() ? offset : *std::prev(at);
    }
    Run run(std::size_t i) const { return runOf(cps.values[i]); }
    std::size_t nextWord(std::size_t offset) const
    {
        std::size_t i = indexOf(offset);
        const std::size_t end = lineEnd(i);
        if (i == end)
            return i < count() ? this->offset(i + 1) : offset;
        if (run(i) == Run::Separator) {
            while (i < end && run(i) == Run::Separator)
                ++i;
        } else {
            while (i < end && run(i) == Run::Word)
                ++i;
        }
        while (i < end && run(i) == Run::Space)
            ++i;
        return this->offset(i);
    }
    std::size_t previousWord(std::size_t offset) const
    {
        std::size_t i = indexOf(offset);
        const std::size_t start = lineStart(i);
        if (i == start)
            return i > 0 ? this->offset(i - 1) : offset;
        while (i > start && run(i - 1) == Run::Space)
            --i;
        if (i > start && run(i - 1) == Run::Separator) {
            while (i > start && run(i - 1) == Run::Separator)
                --i;
        } else {
            while (i > start && run(i - 1) == Run::Word)
                --i;
        }
        return this->offset(i);
    }
    std::size_t previousCodePoint(std::size_t offset) const
    {
        const std::size_t i = indexOf(offset);
        return i > 0 ? this->offset(i - 1) : offset;
    }

    CodePoints cps;
    std::vector<std::size_t> boundaries;
    std::vector<std::size_t> lineStarts;
    std::vector<std::size_t> lineEnds;
};

using Move = Editing::Move;
using Erase = Editing::Erase;
using Kind = TextDocument::EditKind;

// A view that never moves up or down: the fuzzer moves only along the lines.
const Editing::Geometry flat{
    [](std::size_t) { return 0.0; }, [](std::size_t, double) { return std::size_t(0); }, 1};

// Where the model's key takes the caret, or what it deletes ([from, to) and the kind).
struct Expected
{
    std::size_t from;
    std::size_t to;
    Kind kind;
};

std::size_t expectedMove(const KeyModel &model, std::size_t caret, Move move)
{
    switch (move) {
    case Move::NextChar:
        return model.nextCharacter(caret);
    case Move::PreviousChar:
        return model.previousCharacter(caret);
    case Move::NextWord:
        return model.nextWord(caret);
    case Move::PreviousWord:
        return model.previousWord(caret);
    default:
        std::abort();
    }
}

Expected expectedErase(const KeyModel &model, std::size_t caret, Erase erase)
{
    switch (erase) {
    case Erase::PreviousCodePoint:
        return {model.previousCodePoint(caret), caret, Kind::Backspace};
    case Erase::NextCharacter:
        return {caret, model.nextCharacter(caret), Kind::Delete};
    case Erase::PreviousWord:
        return {model.previousWord(caret), caret, Kind::Other};
    case Erase::NextWord:
        return {caret, model.nextWord(caret), Kind::Other};
    case Erase::Selection:
        break;
    }
    std::abort();
}

void checkErase(const Editing &editing, const KeyModel &model, Erase erase)
{
    const Expected expected = expectedErase(model, editing.caret(), erase);
    const std::optional<Editing::Edit> edit = editing.erasing(erase);
    check(edit.has_value() == (expected.from != expected.to));
    if (edit)
        check(edit->offset == expected.from && edit->length == expected.to - expected.from &&
              edit->bytes.empty() && edit->kind == expected.kind);
}

const Move moves[] = {Move::NextChar, Move::PreviousChar, Move::NextWord, Move::PreviousWord};
const Erase erases[] = {
    Erase::PreviousCodePoint, Erase::NextCharacter, Erase::PreviousWord, Erase::NextWord};

void checkEditing(const std::string &bytes, std::size_t chunk, std::uint32_t seed)
{
    TextDocument document;
    Editing editing(document);
    editing.reset(TextStore(bytes, chunk));
    const KeyModel model(bytes);

    for (std::size_t offset = 0; offset <= bytes.size() + 1; ++offset)
        check(editing.snapped(offset) == model.snapped(offset));
    // From every place a caret may stand; words from a few of each line, as their moves read
    // the whole run they cross.
    for (std::size_t i = 0; i <= model.count(); ++i) {
        const std::size_t caret = model.offset(i);
        const std::size_t inLine = i - model.lineStart(i);
        const bool words = inLine < 4 || model.lineEnd(i) - i < 4 || inLine % 61 == 0;
        for (const Move move : moves) {
            if (!words && (move == Move::NextWord || move == Move::PreviousWord))
                continue;
            editing.setSelection(caret, caret);
            editing.move(move, false, flat);
            check(editing.caret() == expectedMove(model, caret, move));
            check(editing.anchor() == editing.caret());
        }
        editing.setSelection(caret, caret);
        checkErase(editing, model, Erase::PreviousCodePoint);
        checkErase(editing, model, Erase::NextCharacter);
        if (words) {
            checkErase(editing, model, Erase::PreviousWord);
            checkErase(editing, model, Erase::NextWord);
        }
    }

    // A run of keys that edits the text, each against the model of the text as it is then.
    std::minstd_rand random(seed);
    std::string text = bytes;
    std::vector<std::string> texts{text};
    const std::size_t start = model.snapped(random() % (bytes.size() + 1));
    editing.setSelection(start, start);
    for (int step = 0; step < 24 && !text.empty(); ++step) {
        const KeyModel now(text);
        const std::size_t caret = editing.caret();
        check(now.snapped(caret) == caret);
        const unsigned pick = random() % 8;
        if (pick < 4) {
            editing.move(moves[pick], false, flat);
            check(editing.caret() == expectedMove(now, caret, moves[pick]));
            continue;
        }
        const Expected expected = expectedErase(now, caret, erases[pick - 4]);
        if (const std::optional<Editing::Edit> edit = editing.erasing(erases[pick - 4]))
            editing.apply(*edit);
        text.erase(expected.from, expected.to - expected.from);
        const TextStore &store = document.store();
        check(store.size() == text.size() && store.text(0, text.size()) == text);
        // Where the caret may stand in the text as it is now: the bytes either side of a
        // deletion can have become one character.
        const std::size_t after = KeyModel(text).snapped(expected.from);
        check(editing.caret() == after && editing.anchor() == after);
        if (texts.back() != text)
            texts.push_back(text);
    }
    // Each step gives back a text the keys made, ending at the start; redo goes forward again.
    const auto textNow = [&] {
        return document.store().text(0, document.size());
    };
    auto seen = texts.rbegin();
    while (editing.undo()) {
        seen = std::find(seen, texts.rend(), textNow());
        check(seen != texts.rend());
        check(editing.caret() == editing.anchor() && editing.caret() <= document.size());
    }
    check(textNow() == bytes);
    while (editing.redo())
        check(editing.caret() == editing.anchor() && editing.caret() <= document.size());
    check(textNow() == text);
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
            // A click on spaces may select the word before them, so the word need not hold
            // the offset; it never starts after it.
            check(start <= word.start && word.start <= offset && word.start <= word.end &&
                  word.end <= end);
        }
    }

    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < size; ++i)
        seed = seed * 31 + data[i];
    checkEditing(bytes, chunk, seed);
    return 0;
}
