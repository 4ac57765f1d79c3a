// SPDX-License-Identifier: MIT
#pragma once

#include "textdocument.h"

#include <QAccessibleWidget>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class EditorView;

// What screen readers see of the editing view: its text, the caret and the selection,
// with offsets counted in the characters the view shows as AT-SPI counts them: code
// points, a character past U+FFFF being one (Qt's bridge passes offsets on as they are).
// Those offsets are
// mapped to bytes through marks every few kilobytes, made from the start as far as a
// reader's questions reach and then moved along by each change of the text, so that a reader costs
// nothing while none is running and an edit costs what it changed. A question about the text around
// an offset is answered from its line (of a very long line, from a window around it), as Qt's own
// text controls answer it.
class EditorAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface
{
public:
    explicit EditorAccessible(EditorView *view);
    ~EditorAccessible() override;

    static QAccessibleInterface *factory(const QString &className, QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text which) const override;

    // QAccessibleTextInterface
    void selection(int index, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int index) override;
    void setSelection(int index, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset,
                             QAccessible::TextBoundaryType boundaryType,
                             int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset,
                            QAccessible::TextBoundaryType boundaryType,
                            int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset,
                         QAccessible::TextBoundaryType boundaryType,
                         int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    // Offsets in shown characters and bytes of the text, both ways.
    int charactersBefore(std::size_t byte) const;
    std::size_t byteAt(int characters) const;

    // A change of the view's text, as its document tells it: readers get the events Qt's
    // own controls send. Nothing is done while no reader runs or none has asked about the
    // view.
    static void changed(const EditorView *view, const TextDocument::Change &change);
    // The caret or the selection may have moved.
    static void selectionMoved(const EditorView *view);
    // The program put in a text of its own (a load, a page shown): to readers it is a new
    // document, as a page of its own would be in a program with a text area a page. The
    // view's interface is made anew, and a focused view is told as focused again, so that a
    // reader says the line at the caret, neither nothing nor the whole text.
    static void replaced(EditorView *view);

    // Hears every event told to readers, before Qt's bridge does, and counts as a running
    // reader (for tests and the benchmark: the bridge takes events only while one runs).
    static inline void (*Listener)(const QAccessibleEvent &event) = nullptr;

private:
    struct Mark
    {
        std::size_t byte;
        std::size_t characters;
    };
    struct Span
    {
        int start;
        int end;
        QString text;
    };

    EditorView *view() const;
    static EditorAccessible *existing(const EditorView *view);

    void ensureMarks() const;
    // Makes marks until one lies past byte or past characters, or the text ends.
    void extendMarks(const TextStore &store, std::size_t byte, std::size_t characters) const;
    void forgetMarksAfter(std::size_t index);
    Mark markAt(std::size_t index) const;
    std::size_t lastMarkAtOrBefore(std::size_t byte) const;
    void movePending(std::size_t index) const;
    int charactersBefore(const TextStore &store, std::size_t byte) const;
    void updateMarks(std::size_t at, std::size_t removed, std::size_t inserted);
    void report(const TextDocument::Change &change);
    static void tell(QAccessibleEvent &event);

    // The unit at or around offset for a kind of boundary, as Qt's text controls find it.
    Span around(int offset, QAccessible::TextBoundaryType boundaryType) const;
    // Runs a reader's command as the view runs its own (behind the program's guard).
    void command(const std::function<void()> &what);

    // Marks at or after m_pendingFrom are short of their place by m_pendingBytes and
    // m_pendingCharacters (modulo 2^64): an edit adds its shift there, and moving that point
    // costs the marks between two edits, not all the marks after one.
    mutable std::vector<Mark> m_marks;
    mutable std::size_t m_pendingFrom = 0;
    mutable std::size_t m_pendingBytes = 0;
    mutable std::size_t m_pendingCharacters = 0;
    mutable std::size_t m_revision = std::size_t(-1);
    mutable bool m_complete = false; // the marks reach the end of the text
    // The last count of characters before a byte, while the text is as it was then: a key
    // asks for the same place more than once (its change, then the caret).
    struct Known
    {
        std::size_t revision = std::size_t(-1);
        std::size_t byte = 0;
        std::size_t characters = 0;
    };
    mutable Known m_known;

    // What the last events told readers.
    std::size_t m_toldCaret = 0;
    std::size_t m_toldStart = 0;
    std::size_t m_toldEnd = 0;
    bool m_quiet = false;
};
