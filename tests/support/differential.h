// SPDX-License-Identifier: MIT
#pragma once

#include "memo.h"

#include <QKeyCombination>
#include <QPlainTextEdit>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The editing area (TMemo, the view as the program has it) and a stock QPlainTextEdit of
// the same Qt side by side, with the same font, size, tabs and scroll bars: the same steps
// go to both, and after each what differs in their text, caret and selection is told, in
// byte offsets of the view's.

// A place in Qt's plain text as a byte offset of the view's: a line break is two bytes.
std::size_t BytesBefore(const QString &text, int position);

struct Step
{
    enum class Kind {
        Type,        // a key event carrying one character or cluster, as a keyboard sends it
        Key,         // a key with its modifiers
        Click,       // press and release at a place
        ShiftClick,  // the same with Shift held
        DoubleClick, // press, release, press, double click, release
        TripleClick, // a double click and one more click
        Drag,        // press at one place, move to another with the button held, release
        WordDrag,    // a double click held and moved
        PasteForeign // another program's text on the clipboard, then Ctrl+V
    };
    // Where a click falls near a place: on it, just right of it, just left of it, at the
    // right end of its row, at the left margin.
    enum class Point { On, Right, Left, RowEnd, Margin };

    Kind kind = Kind::Key;
    QString text;
    QKeyCombination key;
    int at = 0; // a position in Qt's text, taken modulo its length + 1
    int to = 0;
    Point point = Point::On;

    QString describe() const;
};

// The texts runs start from: empty, Latin, tabs, right to left, digits among Hebrew and
// Arabic, more lines than a page, ideographs with an emoji.
const std::vector<QString> &StartTexts();
// The arrows along a line, alone, with Ctrl, with Shift and with both.
const std::vector<QKeyCombination> &ArrowKeys();
// What a step may type or paste, and the keys it may press.
const std::vector<QString> &TypedAlphabet();
const std::vector<QString> &ForeignTexts();
const std::vector<QKeyCombination> &StepKeys();

// Steps read from arbitrary bytes, for the fuzzer and for seeded runs alike: every byte
// string is a sequence.
std::vector<Step> StepsFrom(std::span<const std::uint8_t> bytes);

class SideBySide
{
public:
    SideBySide();

    // Both given a text as the program gives one: no history, caret at the start.
    void setText(const QString &text);
    // Applies a step to both, Qt's control first (so that the clipboard ends up with what
    // the view copied); false when it was left out as one of the listed differences or
    // cannot be done here (a point outside either window, a press on a selection, which
    // would start a drag and drop).
    bool apply(const Step &step);
    // The same, listed differences included.
    bool give(const Step &step);
    // What differs, empty when the text, the caret and the anchor are the same.
    QString difference() const;
    // Undoes everything the given number of steps did in both, then redoes it all: what
    // differs at either end.
    QString undoAndRedoDifference(int steps);

    // Whether keys have come since the last double or triple click, and no click since.
    bool unitOutlivedByKeys() const { return m_unit == Unit::OutlivedByKeys; }
    // Whether the selection is a double click's, which a Shift+click extends by words.
    bool extendsByWords() const { return m_unit == Unit::Word; }
    // Whether Qt's caret, selection and text are still as the text was put in.
    bool caretUnmoved() const { return m_caretUnmoved; }

    TMemo ours; // the editing area as the program has it
    QPlainTextEdit theirs;

    // A position in Qt's text taken modulo its length + 1, moved back to where a caret may stand.
    int snapped(int at) const;

private:
    enum class Unit { None, Word, Line, OutlivedByKeys } m_unit = Unit::None;
    bool m_caretUnmoved = true;
    QString m_start; // the text as put in

    bool deliver(const Step &step);
    bool pointsOf(const Step &step, int at, QPoint &our, QPoint &their) const;
    void mouse(QEvent::Type type,
               const QPoint &our,
               const QPoint &their,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void
    send(QWidget *target, QEvent::Type type, const QPoint &at, Qt::KeyboardModifiers modifiers);
};

// The differences from Qt's control that are meant, each with why: a step they cover is
// left out of the comparison.
struct DeliberateDifference
{
    const char *name;
    const char *reason;
    // Whether a step, about to be given to the two in their present state, falls under it.
    bool (*covers)(const SideBySide &pair, const Step &step);
    // A text and steps that show it: the two differ after the last.
    QString text;
    std::vector<Step> shownBy;
};
const std::vector<DeliberateDifference> &DeliberateDifferences();
