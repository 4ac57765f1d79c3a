// SPDX-License-Identifier: MIT
#pragma once

#include "editing.h"
#include "layoutcache.h"
#include "textdocument.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QMenu;
class QMimeData;

// A plain-text editing view whose cost follows what is on screen: it decodes and lays
// out only the lines in view (in a very long line, only the part in view), keeps those
// layouts while their text stays the same, and holds the text itself as bytes in a
// TextDocument. Lines are never wrapped; the caret, the selection and the editing rules are
// those of Editing, which the view drives and paints.
class EditorView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int Margin = 4;

    explicit EditorView(QWidget *parent = nullptr);
    ~EditorView() override;

    const TextDocument &document() const { return m_document; }
    // The most bytes an edit may leave (CountedSize): a larger edit is refused with the
    // capacity error, and the text stays as it was.
    void setCapacity(std::size_t bytes) { m_document.setCapacity(bytes); }
    // Replaces the whole text as the program does: no edit is reported, the history is
    // cleared, the caret goes to the start.
    void setText(TextStore text);
    std::string text() const;

    std::size_t caret() const { return m_editing.caret(); }
    std::size_t anchor() const { return m_editing.anchor(); }
    std::size_t selectionStart() const { return m_editing.selectionStart(); }
    std::size_t selectionEnd() const { return m_editing.selectionEnd(); }
    std::size_t selectionLength() const { return m_editing.selectionLength(); }
    std::string selectedBytes() const;
    // Offsets are moved to the nearest place the caret may stand.
    void setSelection(std::size_t anchor, std::size_t caret);

    // The user's commands: each edit is reported through edited().
    void insertBytes(std::string_view bytes);
    void cut();
    void copy() const;
    void paste();
    void deleteSelection();
    void selectAll();
    void undo();
    void redo();

    // Where a byte offset is drawn, in viewport coordinates (the caret's rectangle).
    QRect caretRect(std::size_t offset) const;
    // The offset nearest to a viewport point.
    std::size_t offsetAt(const QPoint &point) const;
    std::size_t firstVisibleLine() const;
    int lineHeight() const { return m_lineHeight; }
    const LayoutCache &layoutCache() const { return m_layouts; }

    // Clipboard formats: what other programs and this one get for bytes, and the bytes
    // a clipboard's data stands for (nothing when it holds no text).
    virtual QMimeData *selectionMimeData() const;
    virtual std::optional<std::string> bytesFrom(const QMimeData *data) const;
    // The bytes a drop brings, when it brings text.
    virtual std::optional<std::string> droppedBytes(const QDropEvent &event);
    // Whether the clipboard holds text, for the context menu's Paste.
    virtual bool clipboardHasText() const;
    // Hands paste the bytes that the clipboard, or the X11 primary selection, holds, when
    // it holds text: here at once; a subclass may hand them over later, from the event
    // loop, as long as nothing has changed the text or the selection meanwhile.
    virtual void fetchText(QClipboard::Mode mode, std::function<void(std::string_view)> paste);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // Types what the input method is composing into the text shown, and has the input
    // method start afresh: before the program takes the text away or replaces it.
    void commitPreedit();

signals:
    // A user edit changed the text (never the program's own replacement).
    void edited();
    void selectionChanged();

protected:
    friend class EditorAccessible; // runs a reader's commands as the view's own
    // Runs a command of the view's own (its context menu's): a subclass may guard it.
    virtual void run(const std::function<void()> &command) { command(); }

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool event(QEvent *event) override;

private:
    using Move = Editing::Move;
    struct LineSpan
    {
        std::size_t start;
        std::size_t length;
    };
    struct PlacedPiece
    {
        std::size_t index;
        qreal x; // in text coordinates: 0 is the left edge of the text, unscrolled
    };

    LineSpan lineSpan(std::size_t line) const;
    // Where a byte offset is: its line, the piece of the line that holds it (laid out),
    // the offset where that piece starts, and the piece's unit at or after the offset.
    struct Place
    {
        std::size_t line = 0;
        LineSpan span{0, 0};
        std::size_t index = 0;
        const LayoutCache::Piece *piece = nullptr;
        std::size_t begin = 0;
        int unit = 0;
    };
    Place placeOf(std::size_t offset) const;
    // The pieces of a line that the viewport shows, placed side by side.
    std::vector<PlacedPiece> placedPieces(std::size_t line) const;
    qreal pieceX(std::size_t line, std::size_t piece) const;
    // How wide a line is: laid out when it is one piece, else reckoned from its bytes at
    // the pitch, since most of it is never laid out.
    qreal lineWidth(std::size_t line) const;
    qreal widestInView() const;
    qreal xOf(std::size_t offset) const;
    std::size_t offsetAtX(std::size_t line, qreal x) const;
    // Whether the line is laid out right to left: by its first strong character, as Qt's
    // layout of its first piece finds it.
    bool rightToLeft(std::size_t line) const;
    const LayoutCache::Piece &pieceAt(std::size_t line, std::size_t piece) const;

    // Moves the caret as a key does, scrolling a page for the page keys.
    void moveBy(Move move, bool select);
    void moveCaret(std::size_t to, bool select);
    // What the view does after any move of the caret.
    void caretMoved(bool select);
    void replaceSelection(std::string_view bytes, TextDocument::EditKind kind);
    // Makes a planned edit, with what the accessible text and the screen need around it.
    void apply(const Editing::Edit &edit);
    void erase(Editing::Erase erase);
    // Drops what is being composed and resets the input method.
    void resetInputMethod();
    // Everything an edit of the lines firstLine to lastLine changes.
    void afterEdit(std::size_t firstLine, std::size_t lastLine = LayoutCache::AllLines);
    using Range = Editing::Range;
    // Selects the word or the line at offset, as the click that starts a selection by
    // units; a drag then extends it unit by unit from there.
    void selectUnitAt(std::size_t offset);
    // Moves the selection's free end to at, by characters, words or lines as the press
    // that started it chose.
    void extendSelection(std::size_t at);

    void updateScrollBars();
    // Where the view's left edge is in the text's lines, in pixels.
    qreal left() const;
    void setLeft(qreal x);
    void ensureCaretVisible();
    void restartBlink();
    void updateCaret();
    void setPrimarySelection() const;
    bool handleEditKey(QKeyEvent *event);
    void copyCommand();
    void startDrag();
    QMenu *makeContextMenu();

    TextDocument m_document;
    mutable LayoutCache m_layouts;
    Editing m_editing{m_document};
    int m_lineHeight = 1;
    qreal m_pitch = 1;      // a guess of a byte's width, for the parts of long lines not laid out
    qreal m_spaceWidth = 0; // what a selected line break shows
    mutable qreal m_widest = 0;
    qreal m_xUnit = 1; // pixels a step of the horizontal scroll bar

    QBasicTimer m_blink;
    bool m_caretShown = true;
    QRect m_caretDrawn; // where the caret is on screen; empty when it is not drawn

    QBasicTimer m_autoScroll;
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickPoint; // where the double click was: a press near it makes it triple
    QPoint m_pressPoint;
    QPoint m_lastMouse;
    bool m_selecting = false;
    enum class Unit { Char, Word, Line } m_selectUnit = Unit::Char;
    Range m_unitAnchor{0, 0};
    // The selection a double or triple click, or a drag it began, left: while the selection
    // is still that one, Shift+click goes on by words or lines. Keys, edits and a new text
    // end that.
    std::pair<std::size_t, std::size_t> m_unitSelection{0, 0};

    bool m_dragPending = false; // pressed inside the selection: a drag may start
    bool m_dragging = false;    // our own drag is under way
    std::optional<std::size_t> m_dropCaret;

    QString m_preedit;
    QList<QInputMethodEvent::Attribute> m_preeditAttributes;
    // What was being composed when the input method was reset, and since when: some
    // commit it on a reset, after the text it belonged to has gone.
    QString m_resetPreedit;
    QElapsedTimer m_resetAge;
};
