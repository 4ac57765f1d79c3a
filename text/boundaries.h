// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

class TextStore;

// Where characters and words begin and end in a store's bytes as the editing area shows
// them (see shown.h): characters are Unicode's extended grapheme clusters, with every
// placeholder a character of its own (a lone surrogate is a control) and CR LF one
// character, the line break; words follow Qt's own text controls. A character answer
// reads at most Reach bytes each side of the offset; a word answer reads the runs it steps
// over or selects, however long, and no more. Nothing is laid out.
namespace Boundaries {

// How far a character rule looks: back for the start of a run of regional indicators or of
// an emoji sequence, forward (and back) for the end of one character. A character longer
// than this (a letter with thousands of combining marks) is cut there, always at a code
// point boundary.
constexpr std::size_t Reach = 64 * 1024;

// The nearest character boundary after offset (the store's size at its end), and before
// it (0 at the start). An offset inside a code point counts from that code point's start.
// Forward, a caller may look less far than Reach.
std::size_t NextCharacter(const TextStore &store, std::size_t offset, std::size_t reach = Reach);
std::size_t PreviousCharacter(const TextStore &store, std::size_t offset);
bool IsCharacterBoundary(const TextStore &store, std::size_t offset);
// offset when it is a boundary, else the next one.
std::size_t
CharacterBoundaryAtOrAfter(const TextStore &store, std::size_t offset, std::size_t reach = Reach);

// Ctrl+Right and Ctrl+Left within the line [lineStart, lineEnd), as Qt's text controls move
// (QTextLayout's SkipWords): a run of word characters or of Qt's word separators (ASCII
// punctuation but "_"), then the white space after it; back, the white space and then one
// such run. These may stop inside a character (a separator followed by a combining mark),
// as Qt's do. At the line's end (start) they answer offset.
std::size_t NextWord(const TextStore &store, std::size_t offset, std::size_t lineEnd);
std::size_t PreviousWord(const TextStore &store, std::size_t offset, std::size_t lineStart);

// The word that a double click at offset selects, by the rule of Qt's control
// (QTextCursor::WordUnderCursor), which the moves above share: from the start of the word
// back from the character at offset, a run of separators or of word characters; nothing
// when that is a space. So a click on the "." of "3.14" selects ".", in "don't" it
// selects "don", and on the left half of the space after a word, the word.
struct Range
{
    std::size_t start;
    std::size_t end;
};
Range WordAt(const TextStore &store,
             std::size_t offset,
             std::size_t lineStart,
             std::size_t lineEnd);

} // namespace Boundaries
