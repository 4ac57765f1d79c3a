// SPDX-License-Identifier: MIT
#pragma once

#include "boundaries.h"
#include "textdocument.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The editing rules of the editing area on its TextDocument, without a view: the caret and
// the other end of the selection (byte offsets that never fall inside a code point or
// between the CR and the LF of a line break), the moves, the deletions and the commands.
// The view turns keys and clicks into these calls and supplies the one thing the rules
// cannot know, where an offset is drawn along its line. Every command leaves the caret where
// the next one starts and closes the typing step when the caret moved.
class Editing
{
public:
    using EditKind = TextDocument::EditKind;
    using Range = Boundaries::Range;

    explicit Editing(TextDocument &document)
        : m_document(document)
    {
    }

    const TextDocument &document() const { return m_document; }

    std::size_t caret() const { return m_caret; }
    std::size_t anchor() const { return m_anchor; }
    std::size_t selectionStart() const { return std::min(m_anchor, m_caret); }
    std::size_t selectionEnd() const { return std::max(m_anchor, m_caret); }
    std::size_t selectionLength() const { return selectionEnd() - selectionStart(); }
    std::string selectedBytes() const;

    // Where a caret may stand at or before offset: the start of the code point it is in, the
    // end of the line when it is between a CR and its LF, the end of the text past it.
    std::size_t snapped(std::size_t offset) const;
    // The user placed the selection (a click, a drag, a reader): snapped, the typing step
    // closed, the column of vertical moves forgotten.
    void setSelection(std::size_t anchor, std::size_t caret);
    // The whole text became text, as the program replaces it: no history, caret at the start.
    void reset(TextStore text);
    // The user turned to something else (pressed the mouse): the typing step and the run of
    // vertical moves end.
    void closeRuns();

    enum class Move {
        PreviousChar,
        NextChar,
        PreviousWord,
        NextWord,
        // By what the user sees, as the arrow keys move: in a line laid out right to left
        // (its first strong character right-to-left), Left is the next character or word
        // and Right the previous, as in Qt's control.
        Left,
        Right,
        WordLeft,
        WordRight,
        LineStart,
        LineEnd,
        PreviousLine,
        NextLine,
        PreviousPage,
        NextPage,
        TextStart,
        TextEnd,
    };
    // What only the view knows, for the moves up and down: where an offset is drawn along its
    // line (x, in any unit that grows to the right), the offset drawn nearest to x in a line,
    // and how many lines a page moves; for the arrows, whether a line is laid out right to
    // left (none: every line left to right).
    struct Geometry
    {
        std::function<double(std::size_t offset)> xOf;
        std::function<std::size_t(std::size_t line, double x)> offsetAtX;
        std::size_t pageLines = 1;
        std::function<bool(std::size_t line)> rightToLeft = {};
    };
    // Moves the caret, extending the selection when select, as Linux text controls do: a
    // selection left by Left or Right without select leaves the caret at its start or end;
    // up and down keep the column the run of vertical moves started at, and with no line
    // further that way go to the start or the end of the text.
    void move(Move move, bool select, const Geometry &geometry);
    // The caret goes to `to` (snapped), the anchor too unless select.
    void moveCaret(std::size_t to, bool select);

    // Where a move by one character or word (Ctrl) from `from` lands: over a line break as
    // one step; at the start or end of the text, from itself.
    std::size_t nextPosition(std::size_t from, bool words) const;
    std::size_t previousPosition(std::size_t from, bool words) const;
    // What a double click (the word or the run between words) and a triple click (the line
    // with its line break) select at offset.
    Range wordAt(std::size_t offset) const;
    Range lineAt(std::size_t offset) const;

    // One edit a command makes: length bytes at offset become bytes. Planned first, so that
    // the view can look at what goes before apply() changes anything.
    struct Edit
    {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::string_view bytes;
        EditKind kind = EditKind::Other;
    };
    // The selection replaced by bytes; typed ones (Typing) join the typing they continue.
    Edit replacingSelection(std::string_view bytes, EditKind kind = EditKind::Other) const;
    enum class Erase {
        Selection,
        PreviousCodePoint, // Backspace: takes a combining mark off its letter; CR LF is one
        NextCharacter,     // Delete: a letter with its marks, an emoji sequence, a line break
        PreviousWord,      // Ctrl+Backspace
        NextWord,          // Ctrl+Delete
    };
    // What a deletion removes: the selection when there is one, else from the caret; nothing
    // when there is nothing that way.
    std::optional<Edit> erasing(Erase erase) const;
    // A Backspace or Delete that found nothing to take still ends a run of Up and Down.
    void erasedNothing() { m_column.reset(); }
    // Makes the edit; the caret goes after the bytes put in (to the start of the character
    // they end in when the edit joined bytes into one), with nothing selected. Raises
    // std::length_error, changing nothing, past the document's capacity.
    void apply(const Edit &edit);

    void selectAll();
    // Each answers whether there was a step to undo (redo); the caret goes after the text put
    // back (in), with nothing selected.
    bool undo();
    bool redo();
    // Dropping the selection at `at` moves it, unless at is inside it or at either end.
    bool canMoveSelectionTo(std::size_t at) const;
    // Moves the selected bytes to at, as one step, and selects them there (snapped). Raises
    // std::length_error, changing nothing, when the text would pass the capacity.
    void moveSelectionTo(std::size_t at);

private:
    // Places caret and anchor; every way of moving the caret ends here.
    void place(std::size_t anchor, std::size_t caret);
    std::size_t vertical(std::ptrdiff_t lines, const Geometry &geometry);

    TextDocument &m_document;
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    std::optional<double> m_column; // kept while moving up and down
};
