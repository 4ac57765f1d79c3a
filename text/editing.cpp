// SPDX-License-Identifier: MIT
#include "editing.h"

#include "shown.h"

#include <utility>

namespace {

// Turns caret moves, deletions and drops into byte offsets and edits on one TextDocument.
// Positions are worked out first by const methods that ask the store for the line and Boundaries
// for the step within it. One placing method then sets both selection ends, forgets the remembered
// column and closes the typing step. Two callers depart from that: vertical moves put the column
// back afterwards, and applying an edit sets the ends itself so that typing can go on in the same
// step.
bool isVertical(Editing::Move move)
{
    using Move = Editing::Move;
    return move == Move::PreviousLine || move == Move::NextLine || move == Move::PreviousPage ||
           move == Move::NextPage;
}

} // namespace

std::string Editing::selectedBytes() const
{
    return m_document.store().text(selectionStart(), selectionLength());
}

std::size_t Editing::snapped(std::size_t offset) const
{
    const TextStore &store = m_document.store();
    // Clamped first, so that an offset left over from a longer text still gives a valid line
    // lookup.
    offset = std::min(offset, store.size());
    const std::size_t line = store.lineOf(offset);
    const std::size_t end = store.lineEnd(line);
    if (offset > end) // between the CR and the LF
        return end;
    return Shown::CodePointStart(store, offset, store.lineStart(line));
}

// Takes the offsets as they are: callers pass positions that are already snapped or that need no
// snapping, such as 0 and the text's size.
void Editing::place(std::size_t anchor, std::size_t caret)
{
    m_anchor = anchor;
    m_caret = caret;
    m_column.reset();
    m_document.closeStep();
}

void Editing::setSelection(std::size_t anchor, std::size_t caret)
{
    place(snapped(anchor), snapped(caret));
}

void Editing::reset(TextStore text)
{
    m_document.reset(std::move(text));
    place(0, 0);
}

void Editing::closeRuns()
{
    // The positions stay the same; the call is made for its side effects, the cleared column and
    // the closed step.
    place(m_anchor, m_caret);
}

void Editing::moveCaret(std::size_t to, bool select)
{
    to = snapped(to);
    place(select ? m_anchor : to, to);
}

std::size_t Editing::nextPosition(std::size_t from, bool words) const
{
    const TextStore &store = m_document.store();
    const std::size_t line = store.lineOf(from);
    const std::size_t end = store.lineEnd(line);
    // At the line's end the step is the line break whole, whether one byte or two, also for a word
    // move. The Boundaries calls below therefore start inside the line.
    if (from >= end)
        return line + 1 < store.lineCount() ? store.lineStart(line + 1) : from;
    return words ? Boundaries::NextWord(store, from, end) : Boundaries::NextCharacter(store, from);
}

std::size_t Editing::previousPosition(std::size_t from, bool words) const
{
    const TextStore &store = m_document.store();
    const std::size_t line = store.lineOf(from);
    const std::size_t start = store.lineStart(line);
    if (from <= start)
        return line > 0 ? store.lineEnd(line - 1) : from;
    return words ? Boundaries::PreviousWord(store, from, start)
                 : Boundaries::PreviousCharacter(store, from);
}

std::size_t Editing::vertical(std::ptrdiff_t lines, const Geometry &geometry)
{
    const TextStore &store = m_document.store();
    const auto line = std::ptrdiff_t(store.lineOf(m_caret));
    if (!m_column)
        m_column = geometry.xOf(m_caret);
    const auto last = std::ptrdiff_t(store.lineCount() - 1);
    const std::ptrdiff_t target = std::clamp(line + lines, std::ptrdiff_t(0), last);
    // No line further that way: to the start or the end of the text, as Qt's controls.
    if (target == line)
        return lines < 0 ? 0 : store.size();
    return snapped(geometry.offsetAtX(std::size_t(target), *m_column));
}

void Editing::move(Move move, bool select, const Geometry &geometry)
{
    const TextStore &store = m_document.store();
    const std::size_t line = store.lineOf(m_caret);
    if (move == Move::Left || move == Move::Right || move == Move::WordLeft ||
        move == Move::WordRight) {
        // The two tests cancel out: Left in a right-to-left line is true != true, so it goes
        // forwards. An empty rightToLeft counts as left to right.
        const bool backwards =
            (move == Move::Left || move == Move::WordLeft) !=
            (geometry.rightToLeft && geometry.rightToLeft(line)); // a right-to-left line
        const bool word = move == Move::WordLeft || move == Move::WordRight;
        move = word ? (backwards ? Move::PreviousWord : Move::NextWord)
                    : (backwards ? Move::PreviousChar : Move::NextChar);
    }
    // At least one line, because with 0 the target would equal the current line and even a page up
    // would jump to the end of the text.
    const auto page = std::ptrdiff_t(std::max<std::size_t>(1, geometry.pageLines));
    // As Qt's text controls: Left and Right without Shift leave a selection at its start and
    // its end.
    const bool collapse = !select && selectionLength() > 0;
    // Word moves do not collapse a selection; they start from the caret, whichever end it is at.
    std::size_t to = m_caret;
    switch (move) {
    case Move::PreviousChar:
        to = collapse ? selectionStart() : previousPosition(m_caret, false);
        break;
    case Move::NextChar:
        to = collapse ? selectionEnd() : nextPosition(m_caret, false);
        break;
    case Move::PreviousWord:
        to = previousPosition(m_caret, true);
        break;
    case Move::NextWord:
        to = nextPosition(m_caret, true);
        break;
    case Move::LineStart:
        to = store.lineStart(line);
        break;
    case Move::LineEnd:
        to = store.lineEnd(line);
        break;
    case Move::PreviousLine:
        to = vertical(-1, geometry);
        break;
    case Move::NextLine:
        to = vertical(1, geometry);
        break;
    case Move::PreviousPage:
        to = vertical(-page, geometry);
        break;
    case Move::NextPage:
        to = vertical(page, geometry);
        break;
    case Move::TextStart:
        to = 0;
        break;
    case Move::TextEnd:
        to = store.size();
        break;
    case Move::Left:
    case Move::Right:
    case Move::WordLeft:
    case Move::WordRight:
        break; // made one of the moves in the text's order above
    }
    // Saved here because moveCaret() clears the column through place(). For other moves it stays
    // cleared, which ends the vertical run.
    const std::optional<double> column = m_column;
    moveCaret(to, select);
    if (isVertical(move))
        m_column = column;
}

Editing::Range Editing::wordAt(std::size_t offset) const
{
    const TextStore &store = m_document.store();
    const std::size_t line = store.lineOf(offset);
    return Boundaries::WordAt(store, offset, store.lineStart(line), store.lineEnd(line));
}

Editing::Range Editing::lineAt(std::size_t offset) const
{
    const TextStore &store = m_document.store();
    const std::size_t line = store.lineOf(offset);
    // The end is the next line's start, so the line break is included; the last line has none and
    // ends with the text.
    return {store.lineStart(line),
            line + 1 < store.lineCount() ? store.lineStart(line + 1) : store.size()};
}

// With nothing selected the length is 0 and the edit is a plain insertion at the caret. The Edit
// only views bytes, so the caller keeps them alive until apply() has run.
Editing::Edit Editing::replacingSelection(std::string_view bytes, EditKind kind) const
{
    return {selectionStart(), selectionLength(), bytes, kind};
}

std::optional<Editing::Edit> Editing::erasing(Erase erase) const
{
    // A selection wins over whatever erase asks for, and its kind is Other even for Backspace or
    // Delete.
    if (selectionLength() > 0)
        return Edit{selectionStart(), selectionLength(), {}, EditKind::Other};
    const auto upTo = [&](std::size_t from, EditKind kind) -> std::optional<Edit> {
        if (from == m_caret)
            return std::nullopt;
        return Edit{from, m_caret - from, {}, kind};
    };
    const auto from = [&](std::size_t to, EditKind kind) -> std::optional<Edit> {
        if (to == m_caret)
            return std::nullopt;
        return Edit{m_caret, to - m_caret, {}, kind};
    };
    switch (erase) {
    case Erase::Selection:
        return std::nullopt;
    case Erase::PreviousCodePoint: {
        // One code point at a time, so that a combining mark can be taken off its letter;
        // at a line's start, its line break.
        const TextStore &store = m_document.store();
        const std::size_t lineStart = store.lineStart(store.lineOf(m_caret));
        // For "e" followed by a two-byte combining mark, with the caret at 3, the code point start
        // is 1, so bytes 1 to 3 go and the "e" stays. At a line's start previousPosition() gives
        // the end of the line before, so a CR LF goes as two bytes.
        return upTo(m_caret > lineStart ? Shown::CodePointStart(store, m_caret - 1, lineStart)
                                        : previousPosition(m_caret, false),
                    EditKind::Backspace);
    }
    case Erase::NextCharacter:
        return from(nextPosition(m_caret, false), EditKind::Delete);
    case Erase::PreviousWord:
        return upTo(previousPosition(m_caret, true), EditKind::Other);
    case Erase::NextWord:
        return from(nextPosition(m_caret, true), EditKind::Other);
    }
    return std::nullopt;
}

void Editing::apply(const Edit &edit)
{
    // Comes first: if it throws, the caret, anchor and column are still as they were.
    m_document.edit(edit.offset, edit.length, edit.bytes, edit.kind);
    // Not place(): the step the edit left open stays open for the next key. Snapped: the
    // bytes either side can have become one character (a CR and an LF, a lead byte and its
    // continuation bytes).
    m_anchor = m_caret = snapped(edit.offset + edit.bytes.size());
    m_column.reset();
}

void Editing::selectAll()
{
    place(0, m_document.size());
}

bool Editing::undo()
{
    if (!m_document.canUndo())
        return false;
    // Snapped against the text as it is after the undo, since the argument is evaluated first.
    const std::size_t caret = snapped(m_document.undo());
    place(caret, caret);
    return true;
}

bool Editing::redo()
{
    if (!m_document.canRedo())
        return false;
    const std::size_t caret = snapped(m_document.redo());
    place(caret, caret);
    return true;
}

bool Editing::canMoveSelectionTo(std::size_t at) const
{
    // Both ends are excluded too, as a drop there would leave the text unchanged.
    return at < selectionStart() || at > selectionEnd();
}

void Editing::moveSelectionTo(std::size_t at)
{
    if (!canMoveSelectionTo(at))
        return;
    const std::size_t length = selectionLength();
    const std::size_t target = m_document.move(selectionStart(), length, at);
    // The target is where the moved bytes now start. Each end is snapped separately, since the
    // bytes can join with new neighbours. The caret ends up at the end of the selection, even if
    // it was at the start before.
    place(snapped(target), snapped(target + length));
}
