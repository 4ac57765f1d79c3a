// SPDX-License-Identifier: MIT
#include "editorview.h"

#include "boundaries.h"
#include "bytemapping.h"
#include "clipboard.h"
#include "editoraccessible.h"
#include "exceptions.h"
#include "x11selection.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextLayout>

#include <climits>
#include <cmath>
#include <utility>

namespace {

// Shows a text stored as bytes and lets keys, mouse, input method, clipboard and drags edit it.
// The caret and the selection's other end, m_caret and m_anchor, are byte offsets into m_document.
// Typing, pasting and deleting meet in replaceSelection, which tells screen readers before and
// after the change and hands over to afterEdit for scroll bars, repainting and signals. Long lines
// are cut into pieces, and painting, hit testing and caret placement share placedPieces to know
// where those stand. The scroll bars hold the scroll position, the vertical one in lines, the
// horizontal one in steps of m_xUnit pixels.
constexpr std::string_view LineBreak = "\r\n";
// Milliseconds between two steps of the scroll while the pointer is held outside the viewport.
constexpr int AutoScrollInterval = 50;
constexpr int AutoScrollReach = 20;
// Four pieces of 1 KiB of the narrowest letters are wider than any screen; a few more allow
// for a view that starts in the middle of one.
constexpr std::size_t MostPiecesInView = 8;

QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

// Whether a key's text is text to insert, by the rule of Qt's own text controls: format
// characters (ZWNJ, ZWJ, the direction marks) always; otherwise nothing with Ctrl (with or
// without Shift), and then printable and private-use characters and pairs (characters
// past U+FFFF). Control characters never.
bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // The first character decides for the whole text of the key.
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    // The keypad flag is dropped so that a keypad key with Ctrl compares equal to plain Ctrl. Ctrl
    // with Alt is let through to the test below, since Windows reports AltGr that way and AltGr
    // types characters.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    // Half of a surrogate pair does not count as printable by itself, so a pair is recognised by
    // looking at both of its halves.
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// The input method asks where the caret is only when told that it moved.
void tellInputMethod(const QWidget *view, Qt::InputMethodQueries queries = Qt::ImQueryInput)
{
    if (view->hasFocus())
        QGuiApplication::inputMethod()->update(queries);
}

} // namespace

EditorView::EditorView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    static const bool accessible = (QAccessible::installFactory(&EditorAccessible::factory), true);
    Q_UNUSED(accessible);
    X11Selection::Install();
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    changeEvent(nullptr);
    connect(this, &EditorView::selectionChanged, this, [this] {
        EditorAccessible::selectionMoved(this);
        tellInputMethod(this);
    });
    // A change leaves the layouts of the lines it touched stale; when it made or removed
    // line breaks, those of every line after it too. Edits, undo and redo alike; readers
    // are told of each. The line it starts in keeps the pieces before it that it left as
    // they were.
    m_document.listen([this](const TextDocument::Change &change) {
        const TextStore &store = m_document.store();
        const std::size_t last = change.lines == change.linesAfter
                                     ? store.lineOf(change.offset + change.inserted)
                                     : LayoutCache::AllLines;
        std::size_t first = change.firstLine;
        if (first < store.lineCount()) {
            const std::size_t start = store.lineStart(first);
            m_layouts.invalidateFrom(
                store, first, change.offset > start ? change.offset - start : 0);
            ++first;
        }
        if (last >= first)
            m_layouts.invalidate(first, last);
        EditorAccessible::changed(this, change);
    });
}

EditorView::~EditorView() = default;

void EditorView::setText(TextStore text)
{
    // What is being composed belongs to the text it was typed in, never to the next.
    if (!m_preedit.isEmpty())
        resetInputMethod();
    m_editing.reset(std::move(text));
    m_selectUnit = Unit::Char;
    m_layouts.clear();
    m_widest = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    restartBlink();
    emit selectionChanged();
    EditorAccessible::replaced(this);
}

std::string EditorView::text() const
{
    return m_document.store().text(0, m_document.size());
}

std::string EditorView::selectedBytes() const
{
    return m_editing.selectedBytes();
}

void EditorView::setSelection(std::size_t anchor, std::size_t caret)
{
    m_editing.setSelection(anchor, caret);
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    emit selectionChanged();
}

// Geometry ---------------------------------------------------------------------------

EditorView::LineSpan EditorView::lineSpan(std::size_t line) const
{
    const TextStore &store = m_document.store();
    const std::size_t start = store.lineStart(line);
    // The length leaves out the line break, so start + length is the last place in the line where
    // the caret can stand.
    return {start, store.findLineBreak(start) - start};
}

// The reference points into m_layouts, whose entries go stale with an edit or a new font. Take the
// offsets needed from a piece before changing the text, as inputMethodEvent does.
const LayoutCache::Piece &EditorView::pieceAt(std::size_t line, std::size_t piece) const
{
    return m_layouts.piece(m_document.store(), line, piece);
}

// Gives the pieces of a line to lay out for the current scroll position, from left to right, with
// the x at which each starts. For a long line the answer changes when the view scrolls sideways,
// so it must not be kept across a scroll.
std::vector<EditorView::PlacedPiece> EditorView::placedPieces(std::size_t line) const
{
    const LineSpan span = lineSpan(line);
    const std::size_t count = LayoutCache::pieceCount(span.length);
    if (count == 1)
        return {{0, 0}};
    // Only the pieces in view are laid out. The first is placed where its bytes would
    // be at the guessed pitch, the others right after it, so that what is on screen is
    // exact and what is not costs nothing.
    const TextStore &store = m_document.store();
    const qreal left = this->left();
    const qreal right = left + viewport()->width();
    // With a pitch of 8 and the view scrolled to x = 80000, the guess is byte 10000. With pieces
    // of 4 KiB that is in piece 2, which starts near byte 8192 and so is placed near x = 65536.
    const auto guess = std::size_t(std::max<qreal>(0, left / m_pitch));
    std::size_t k =
        LayoutCache::pieceOf(store, span.start, span.length, std::min(guess, span.length));
    std::vector<PlacedPiece> placed;
    // The piece starts at or before the guessed byte, so x is not right of the left edge and the
    // loop takes at least one piece. offsetAtX relies on that when it asks for the front of the
    // list.
    qreal x = qreal(LayoutCache::pieceStart(store, span.start, span.length, k)) * m_pitch;
    // Pieces of characters without width (zero-width spaces, marks) never reach the
    // right edge: no more are laid out than letters would need to fill any screen.
    for (; k < count && x <= right && placed.size() < MostPiecesInView; ++k) {
        placed.push_back({k, x});
        x += pieceAt(line, k).width;
    }
    // The line is as wide as its bytes at the pitch (lineWidth): when its last piece is in
    // view, it ends there, so that the horizontal bar's far end shows the line's end.
    if (!placed.empty() && placed.back().index + 1 == count) {
        // If the layouts end at x = 41000 but the line counts as 40000 wide, everything placed
        // moves left by 1000. If they end short of the line's width, everything moves right and
        // may leave a gap at the left edge.
        const qreal shift = lineWidth(line) - x;
        for (PlacedPiece &p : placed)
            p.x += shift;
        // Fills such a gap with the pieces before, each ending where the next one starts. It stops
        // at the first piece of the line or at twice the usual number, which bounds the work for
        // pieces without width.
        while (placed.front().x > left && placed.front().index > 0 &&
               placed.size() < 2 * MostPiecesInView) {
            const std::size_t before = placed.front().index - 1;
            placed.insert(placed.begin(), {before, placed.front().x - pieceAt(line, before).width});
        }
    }
    return placed;
}

qreal EditorView::lineWidth(std::size_t line) const
{
    // A line laid out whole knows its width: no search for where it starts and ends (the
    // lines in view are measured at every paint).
    if (const LayoutCache::Piece *piece = m_layouts.cached(line, 0); piece && piece->whole)
        return piece->width;
    const TextStore &store = m_document.store();
    const std::size_t length = store.lineEnd(line) - store.lineStart(line);
    if (LayoutCache::pieceCount(length) == 1)
        return pieceAt(line, 0).width;
    return qreal(length) * m_pitch;
}

qreal EditorView::widestInView() const
{
    const std::size_t lines = m_document.store().lineCount();
    const std::size_t first = firstVisibleLine();
    const std::size_t last =
        std::min(lines, first + std::size_t(std::max(1, verticalScrollBar()->pageStep())) + 1);
    qreal widest = 0;
    for (std::size_t line = first; line < last; ++line)
        widest = std::max(widest, lineWidth(line));
    return widest;
}

// Where a piece starts, in pixels from the start of the line. For a piece in view this is the
// place it is painted at, so that the caret and the text agree; for others it is an estimate,
// which may change once the view has scrolled there.
qreal EditorView::pieceX(std::size_t line, std::size_t piece) const
{
    if (piece == 0)
        return 0;
    for (const PlacedPiece &placed : placedPieces(line)) {
        if (placed.index == piece)
            return placed.x;
    }
    // Not in view: where its bytes would be at the pitch; the last piece ends the line.
    const LineSpan span = lineSpan(line);
    if (piece + 1 == LayoutCache::pieceCount(span.length))
        return lineWidth(line) - pieceAt(line, piece).width;
    return qreal(LayoutCache::pieceStart(m_document.store(), span.start, span.length, piece)) *
           m_pitch;
}

// Finds the line, the piece and the UTF-16 unit within the piece's text for a byte offset. The
// begin it gives is the offset in the whole text of the piece's first byte, so begin +
// byteAt(unit) leads back to bytes. The piece is a pointer into the layout cache, with the same
// limits as pieceAt.
EditorView::Place EditorView::placeOf(std::size_t offset) const
{
    const TextStore &store = m_document.store();
    Place place;
    place.line = store.lineOf(offset);
    place.span = lineSpan(place.line);
    // An offset inside the line break counts as the end of the line's text.
    const std::size_t inLine = std::min(offset - place.span.start, place.span.length);
    place.index = LayoutCache::pieceOf(store, place.span.start, place.span.length, inLine);
    place.piece = &pieceAt(place.line, place.index);
    place.begin = place.span.start + place.piece->start;
    place.unit = place.piece->unitAt(place.span.start + inLine - place.begin);
    return place;
}

qreal EditorView::xOf(std::size_t offset) const
{
    const Place place = placeOf(offset);
    const QTextLayout &layout = place.piece->layout;
    const qreal inPiece = layout.lineCount() > 0 ? layout.lineAt(0).cursorToX(place.unit) : 0;
    // The result counts from the start of the line, without the margin and the scroll position;
    // caretRect puts those in.
    return pieceX(place.line, place.index) + inPiece;
}

std::size_t EditorView::offsetAtX(std::size_t line, qreal x) const
{
    const LineSpan span = lineSpan(line);
    const std::vector<PlacedPiece> placed = placedPieces(line);
    // The pieces are ordered by x, so the loop ends with the last one that starts at or left of x.
    // A point left of them all keeps the first.
    PlacedPiece chosen = placed.front();
    for (const PlacedPiece &candidate : placed) {
        if (candidate.x <= x)
            chosen = candidate;
    }
    const LayoutCache::Piece &piece = pieceAt(line, chosen.index);
    if (piece.layout.lineCount() == 0)
        return span.start + piece.start;
    // Picks the gap between characters nearest to x, so a click on the right half of a letter
    // places the caret after it.
    const int unit =
        piece.layout.lineAt(0).xToCursor(x - chosen.x, QTextLine::CursorBetweenCharacters);
    return span.start + piece.start + piece.byteAt(std::clamp(unit, 0, int(piece.text.size())));
}

bool EditorView::rightToLeft(std::size_t line) const
{
    return pieceAt(line, 0).text.isRightToLeft();
}

std::size_t EditorView::firstVisibleLine() const
{
    return std::size_t(verticalScrollBar()->value());
}

std::size_t EditorView::offsetAt(const QPoint &point) const
{
    const std::size_t lines = m_document.store().lineCount();
    // In floating point: a point may be anywhere an int reaches, and the margin taken from
    // the least of them would pass it.
    const qreal row = std::floor((qreal(point.y()) - Margin) / m_lineHeight);
    if (qreal(firstVisibleLine()) + row >= qreal(lines))
        return m_document.size(); // below the last line: the end of the text
    const qreal line = std::clamp<qreal>(qreal(firstVisibleLine()) + row, 0, qreal(lines - 1));
    return offsetAtX(std::size_t(line), qreal(point.x()) - Margin + left());
}

// The caret's rectangle in viewport coordinates for the current scroll position, with a pixel to
// spare on either side. When the offset is scrolled out of view, the rectangle lies outside the
// viewport.
QRect EditorView::caretRect(std::size_t offset) const
{
    const std::size_t line = m_document.store().lineOf(offset);
    const qreal y = Margin + (qreal(line) - qreal(firstVisibleLine())) * m_lineHeight;
    const qreal x = Margin + xOf(offset) - left();
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRect(int(std::floor(x)) - 1, int(y), width + 2, m_lineHeight);
}

// Caret movement ---------------------------------------------------------------------

void EditorView::moveBy(Move move, bool select)
{
    const int visibleLines = std::max(1, verticalScrollBar()->pageStep());
    if (move == Move::PreviousPage)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - visibleLines);
    else if (move == Move::NextPage)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visibleLines);
    const Editing::Geometry geometry{
        [this](std::size_t offset) { return double(xOf(offset)); },
        [this](std::size_t line, double x) { return offsetAtX(line, qreal(x)); },
        std::size_t(visibleLines),
        [this](std::size_t line) {
            return rightToLeft(line);
        }};
    m_editing.move(move, select, geometry);
    caretMoved(select);
}

void EditorView::moveCaret(std::size_t to, bool select)
{
    m_editing.moveCaret(to, select);
    caretMoved(select);
}

void EditorView::caretMoved(bool select)
{
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (select)
        setPrimarySelection();
    emit selectionChanged();
}

// Editing ----------------------------------------------------------------------------

void EditorView::replaceSelection(std::string_view bytes, TextDocument::EditKind kind)
{
    apply(m_editing.replacingSelection(bytes, kind));
}

void EditorView::erase(Editing::Erase erase)
{
    if (const std::optional<Editing::Edit> edit = m_editing.erasing(erase))
        apply(*edit);
    else
        m_editing.erasedNothing();
}

void EditorView::apply(const Editing::Edit &edit)
{
    const std::size_t start = edit.offset;
    const TextStore &store = m_document.store();
    const std::size_t firstLine = store.lineOf(start);
    const std::size_t lastLine = edit.length == 0 ? firstLine : store.lineOf(start + edit.length);
    const std::size_t lines = store.lineCount();
    if (!m_document.fits(start, edit.length, edit.bytes))
        throw ECapacityError();
    m_editing.apply(edit);
    m_selectUnit = Unit::Char;
    // Unless the edit made or removed a line break, the lines after it keep their numbers
    // and their layouts.
    afterEdit(firstLine,
              m_document.store().lineCount() == lines ? lastLine : LayoutCache::AllLines);
}

void EditorView::afterEdit(std::size_t firstLine, std::size_t lastLine)
{
    updateScrollBars();
    ensureCaretVisible(); // a scroll repaints the whole view itself
    restartBlink();
    // Only the edited lines change on screen, and every line below when the count of lines
    // changed; the caret leaves the place it was drawn and shows at its new one.
    const int width = viewport()->width();
    const auto first = qreal(firstVisibleLine());
    const int top = std::max(0, int(Margin + (qreal(firstLine) - first) * m_lineHeight));
    const int bottom =
        lastLine == LayoutCache::AllLines
            ? viewport()->height()
            : int(std::min<qreal>(viewport()->height(),
                                  Margin + (qreal(lastLine) + 1 - first) * m_lineHeight));
    if (bottom > top)
        viewport()->update(0, top, width, bottom - top);
    viewport()->update(m_caretDrawn);
    updateCaret();
    emit edited();
    emit selectionChanged();
}

// Takes the place of the selection if there is one. ECapacityError from replaceSelection passes
// through to the caller.
void EditorView::insertBytes(std::string_view bytes)
{
    replaceSelection(bytes, TextDocument::EditKind::Other);
}

// With nothing selected the clipboard keeps what it had. The clipboard takes ownership of the
// data.
void EditorView::copy() const
{
    if (selectionLength() > 0)
        clipboard()->setMimeData(selectionMimeData());
}

// The menu's commands are pointers to non-const methods, a type to which the const copy does not
// convert.
void EditorView::copyCommand()
{
    copy();
}

void EditorView::cut()
{
    if (selectionLength() == 0)
        return;
    // Copied first, since deleting empties the selection that copy reads.
    copy();
    deleteSelection();
}

void EditorView::paste()
{
    fetchText(QClipboard::Clipboard, [this](std::string_view bytes) { insertBytes(bytes); });
}

void EditorView::deleteSelection()
{
    erase(Editing::Erase::Selection);
}

void EditorView::selectAll()
{
    m_editing.selectAll();
    ensureCaretVisible();
    viewport()->update();
    setPrimarySelection();
    emit selectionChanged();
}

void EditorView::undo()
{
    if (!m_document.canUndo())
        return;
    m_editing.undo();
    afterEdit(0);
}

void EditorView::redo()
{
    if (!m_document.canRedo())
        return;
    m_editing.redo();
    afterEdit(0);
}

// The caller has to pass the new object on to an owner: QClipboard and QDrag both take ownership
// of it.
QMimeData *EditorView::selectionMimeData() const
{
    return MimeDataFromText(m_document.store(), selectionStart(), selectionLength());
}

// Null is allowed, as Qt may have no data to give, and leads to no value, like data without text.
std::optional<std::string> EditorView::bytesFrom(const QMimeData *data) const
{
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return BytesFromMimeData(*data);
}

std::optional<std::string> EditorView::droppedBytes(const QDropEvent &event)
{
    return bytesFrom(event.mimeData());
}

// Asks only whether there is text, without converting it, which is enough to enable the menu's
// Paste.
bool EditorView::clipboardHasText() const
{
    const QMimeData *data = clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

void EditorView::fetchText(QClipboard::Mode mode, std::function<void(std::string_view)> paste)
{
    const std::optional<std::string> bytes = bytesFrom(clipboard()->mimeData(mode));
    if (bytes)
        paste(*bytes);
}

// On platforms with a primary selection, such as X11, offers the selected text for pasting with
// the middle button. An empty selection leaves the earlier offer standing.
void EditorView::setPrimarySelection() const
{
    if (clipboard()->supportsSelection() && selectionLength() > 0)
        clipboard()->setMimeData(selectionMimeData(), QClipboard::Selection);
}

void EditorView::selectUnitAt(std::size_t offset)
{
    m_unitAnchor = m_selectUnit == Unit::Word ? m_editing.wordAt(offset) : m_editing.lineAt(offset);
    m_editing.setSelection(m_unitAnchor.start, m_unitAnchor.end);
    m_unitSelection = {anchor(), caret()};
}

// Scrolling and the caret ------------------------------------------------------------

void EditorView::updateScrollBars()
{
    // Qt's scroll area lays both bars out again after any change of a range, and that
    // repaints both. Ours are always shown, so that layout changes nothing: it is not told
    // of a range that leaves the value as it is, and a key repaints a bar only when its own
    // range or value changes.
    const auto setMaximum = [](QScrollBar *bar, int maximum) {
        if (bar->maximum() == maximum)
            return;
        const QSignalBlocker quiet(bar->value() <= maximum ? bar : nullptr);
        bar->setRange(0, maximum);
    };
    const int visible = std::max(1, (viewport()->height() - Margin) / m_lineHeight);
    const std::size_t lines = m_document.store().lineCount();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    setMaximum(vertical,
               int(std::min<std::size_t>(
                   INT_MAX, lines > std::size_t(visible) ? lines - std::size_t(visible) : 0)));
    // A scroll bar counts in int: for a line wider than that (hundreds of megabytes) a
    // step of the bar is several pixels.
    QScrollBar *horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    // The range grows and shrinks by a quarter of the view at a time, so that typing in the
    // widest line changes it, and repaints the bar, only now and then.
    const qreal step = std::max(1, width / 4);
    const qreal range =
        std::ceil(std::max<qreal>(0, std::ceil(m_widest) + 2 * Margin + 2 - width) / step) * step;
    const qreal wasLeft = left();
    const qreal unit = range > INT_MAX ? std::ceil(range / INT_MAX) : 1;
    const bool rescaled = unit != m_xUnit;
    m_xUnit = unit;
    horizontal->setPageStep(std::max(1, int(width / unit)));
    horizontal->setSingleStep(std::max(1, int(20 / unit)));
    setMaximum(horizontal, int(std::ceil(range / unit)));
    if (rescaled)
        setLeft(wasLeft);
}

qreal EditorView::left() const
{
    return qreal(horizontalScrollBar()->value()) * m_xUnit;
}

// Takes pixels and rounds down to a step of the bar, which itself keeps the value within its
// range.
void EditorView::setLeft(qreal x)
{
    horizontalScrollBar()->setValue(int(std::clamp<qreal>(x / m_xUnit, 0, INT_MAX)));
}

void EditorView::ensureCaretVisible()
{
    const std::size_t line = m_document.store().lineOf(caret());
    QScrollBar *vertical = verticalScrollBar();
    const auto first = std::size_t(vertical->value());
    const auto visible = std::size_t(std::max(1, vertical->pageStep()));
    if (line < first)
        vertical->setValue(int(line));
    else if (line >= first + visible)
        vertical->setValue(int(line - visible + 1));

    // The placement of a long line's pieces depends on the scroll position: settle it.
    const qreal width = viewport()->width() - 2 * Margin - 2;
    for (int round = 0; round < 3; ++round) {
        const qreal x = xOf(caret());
        const qreal left = this->left();
        if (x >= left && x <= left + width)
            break;
        if (x > m_widest) {
            m_widest = x;
            updateScrollBars();
        }
        // The view jumps a quarter of its width past the caret, so that typing on at an
        // edge scrolls, and repaints everything, only now and then. A step of the bar may
        // be several pixels: the caret stays inside either way.
        const qreal jump = std::floor(width / 4);
        setLeft(x < left ? std::floor(std::max<qreal>(0, x - jump) / m_xUnit) * m_xUnit
                         : std::ceil((x - width + jump) / m_xUnit) * m_xUnit);
    }
}

void EditorView::restartBlink()
{
    // Shows the caret at once after a move or an edit, whatever phase of the blink it was in.
    if (!m_caretShown) {
        m_caretShown = true;
        updateCaret();
    }
    // The flash time is a full period, shown and hidden, so the timer runs at half of it. A time
    // of zero means no blinking, and the caret stays shown.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void EditorView::updateCaret()
{
    viewport()->update(caretRect(caret()));
}

// Events -----------------------------------------------------------------------------

void EditorView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRegion &region = event->region();
    const QRect clip = event->rect();
    painter.fillRect(clip, palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));

    const TextStore &store = m_document.store();
    const std::size_t lines = store.lineCount();
    const qreal scrollX = left();
    const std::size_t from = selectionStart();
    const std::size_t to = selectionEnd();
    const bool caretDrawn = m_caretShown && hasFocus();
    const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));

    const int firstRow = std::max(0, (clip.top() - Margin) / m_lineHeight);
    const qreal widest = m_widest;
    for (std::size_t line = firstVisibleLine() + std::size_t(firstRow); line < lines; ++line) {
        const qreal y = Margin + (qreal(line) - qreal(firstVisibleLine())) * m_lineHeight;
        if (y > clip.bottom())
            break;
        if (!region.intersects(QRect(clip.left(), int(y), clip.width(), m_lineHeight + 1)))
            continue; // between the parts of a region made of several
        const LineSpan span = lineSpan(line);
        const std::size_t pieces = LayoutCache::pieceCount(span.length);
        const std::size_t caretPiece =
            caret() >= span.start && caret() <= span.start + span.length
                ? LayoutCache::pieceOf(store, span.start, span.length, caret() - span.start)
                : pieces;
        for (const PlacedPiece &placed : placedPieces(line)) {
            const LayoutCache::Piece &piece = pieceAt(line, placed.index);
            const qreal x = Margin + placed.x - scrollX;
            // A piece beside the clip (a blink's, a key's) is not drawn: only the caret's
            // and its neighbours' pixels change. The right side keeps room for the caret
            // and a selected line break.
            if (x > clip.right() + 1 || x + piece.width + m_spaceWidth + 2 < clip.left())
                continue;
            const std::size_t begin = span.start + piece.start;
            const std::size_t end = span.start + piece.end;
            QList<QTextLayout::FormatRange> selections;
            if (to > begin && from < end) {
                const int a = piece.unitAt(std::max(from, begin) - begin);
                const int b = piece.unitAt(std::min(to, end) - begin);
                selections.append({a, b - a, selected});
            }
            const bool withPreedit = placed.index == caretPiece && !m_preedit.isEmpty();
            if (withPreedit) {
                // The text being composed is shown at the caret, laid out afresh while
                // it lasts; the cached piece stays as it is.
                QTextLayout composing(piece.text, piece.layout.font());
                composing.setTextOption(piece.layout.textOption());
                const int at = piece.unitAt(caret() - begin);
                composing.setPreeditArea(at, m_preedit);
                QList<QTextLayout::FormatRange> formats;
                int cursor = m_preedit.size();
                for (const QInputMethodEvent::Attribute &a : m_preeditAttributes) {
                    if (a.type == QInputMethodEvent::TextFormat) {
                        const QTextCharFormat f =
                            qvariant_cast<QTextFormat>(a.value).toCharFormat();
                        if (f.isValid())
                            formats.append({at + a.start, a.length, f});
                    } else if (a.type == QInputMethodEvent::Cursor) {
                        cursor = a.start;
                    }
                }
                composing.setFormats(formats);
                composing.beginLayout();
                composing.createLine();
                composing.endLayout();
                composing.draw(&painter, QPointF(x, y), {}, clip);
                if (caretDrawn)
                    composing.drawCursor(&painter, QPointF(x, y), at + cursor, caretWidth);
                continue;
            }
            piece.layout.draw(&painter, QPointF(x, y), selections, clip);
            if (placed.index + 1 == pieces && to > span.start + span.length &&
                from <= span.start + span.length && line + 1 < lines) {
                painter.fillRect(QRectF(x + piece.width, y, m_spaceWidth, m_lineHeight),
                                 selected.background());
            }
            if (caretDrawn && placed.index == caretPiece)
                piece.layout.drawCursor(
                    &painter, QPointF(x, y), piece.unitAt(caret() - begin), caretWidth);
        }
    }
    const QRect caret = caretRect(this->caret());
    if (region.intersects(caret))
        m_caretDrawn = caretDrawn && m_preedit.isEmpty() ? caret : QRect();
    if (m_dropCaret) {
        QRect drop = caretRect(*m_dropCaret);
        drop.adjust(1, 0, -1, 0);
        painter.fillRect(drop, palette().color(QPalette::Text));
    }
    // The horizontal range follows the widest line in view: it grows and shrinks as lines
    // come and go.
    m_widest = widestInView();
    if (m_widest != widest)
        QMetaObject::invokeMethod(this, &EditorView::updateScrollBars, Qt::QueuedConnection);
}

void EditorView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void EditorView::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting the pixels: the pieces of a long line are placed
    // anew for each scroll position and need not move by the same distance as the bar.
    viewport()->update();
    // The caret's rectangle on the screen has moved with the text, and the input method places its
    // window by it.
    tellInputMethod(this);
}

void EditorView::changeEvent(QEvent *event)
{
    if (event == nullptr || event->type() == QEvent::FontChange) {
        m_layouts.setFont(font());
        const QFontMetricsF metrics(font());
        // Whole pixels and at least 1, because rows are found by dividing by this height. The
        // pitch is kept at 1 or more for the same reason.
        m_lineHeight = std::max(1, int(std::ceil(metrics.lineSpacing())));
        m_pitch = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('x')));
        m_spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
        // Widths measured in the old font mean nothing in the new one.
        m_widest = 0;
        updateScrollBars();
        viewport()->update();
        tellInputMethod(this, Qt::ImQueryAll);
    }
    if (event != nullptr) {
        if (event->type() == QEvent::PaletteChange)
            viewport()->update();
        QAbstractScrollArea::changeEvent(event);
    }
}

bool EditorView::handleEditKey(QKeyEvent *event)
{
    struct Binding
    {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    static const Binding bindings[] = {
        {QKeySequence::MoveToPreviousChar, Move::Left, false},
        {QKeySequence::MoveToNextChar, Move::Right, false},
        {QKeySequence::MoveToPreviousWord, Move::WordLeft, false},
        {QKeySequence::MoveToNextWord, Move::WordRight, false},
        {QKeySequence::MoveToStartOfLine, Move::LineStart, false},
        {QKeySequence::MoveToEndOfLine, Move::LineEnd, false},
        {QKeySequence::MoveToStartOfBlock, Move::LineStart, false},
        {QKeySequence::MoveToEndOfBlock, Move::LineEnd, false},
        {QKeySequence::MoveToPreviousLine, Move::PreviousLine, false},
        {QKeySequence::MoveToNextLine, Move::NextLine, false},
        {QKeySequence::MoveToPreviousPage, Move::PreviousPage, false},
        {QKeySequence::MoveToNextPage, Move::NextPage, false},
        {QKeySequence::MoveToStartOfDocument, Move::TextStart, false},
        {QKeySequence::MoveToEndOfDocument, Move::TextEnd, false},
        {QKeySequence::SelectPreviousChar, Move::Left, true},
        {QKeySequence::SelectNextChar, Move::Right, true},
        {QKeySequence::SelectPreviousWord, Move::WordLeft, true},
        {QKeySequence::SelectNextWord, Move::WordRight, true},
        {QKeySequence::SelectStartOfLine, Move::LineStart, true},
        {QKeySequence::SelectEndOfLine, Move::LineEnd, true},
        {QKeySequence::SelectStartOfBlock, Move::LineStart, true},
        {QKeySequence::SelectEndOfBlock, Move::LineEnd, true},
        {QKeySequence::SelectPreviousLine, Move::PreviousLine, true},
        {QKeySequence::SelectNextLine, Move::NextLine, true},
        {QKeySequence::SelectPreviousPage, Move::PreviousPage, true},
        {QKeySequence::SelectNextPage, Move::NextPage, true},
        {QKeySequence::SelectStartOfDocument, Move::TextStart, true},
        {QKeySequence::SelectEndOfDocument, Move::TextEnd, true},
    };
    for (const Binding &binding : bindings) {
        if (event->matches(binding.key)) {
            moveBy(binding.move, binding.select);
            return true;
        }
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        // Shift+Enter too: the file knows only one kind of line break.
        replaceSelection(LineBreak, TextDocument::EditKind::Other);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        erase(Editing::Erase::PreviousWord);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        erase(Editing::Erase::NextWord);
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        erase(Editing::Erase::PreviousCodePoint);
    } else if (event->matches(QKeySequence::Delete)) {
        erase(Editing::Erase::NextCharacter);
    } else {
        return false;
    }
    return true;
}

void EditorView::keyPressEvent(QKeyEvent *event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab) {
        // The Tab key moves the focus, as in a dialog; it is never text.
        event->ignore();
        return;
    }
    // A key ends selecting by words or lines; a modifier alone (Shift held for a
    // Shift+click, or during a drag) does not.
    const bool modifierAlone =
        (event->key() >= Qt::Key_Shift && event->key() <= Qt::Key_ScrollLock) ||
        event->key() == Qt::Key_Super_L || event->key() == Qt::Key_Super_R ||
        event->key() == Qt::Key_AltGr;
    if (!modifierAlone)
        m_selectUnit = Unit::Char;
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The desktop's other key for the context menu: opened at the caret, as the Menu
        // key opens it.
        const QPoint at = caretRect(caret()).center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    // A character with no modifier but Shift is bound to no command in Qt's key schemes:
    // typed at once, without asking every command whether it is this key.
    const bool plain =
        !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier));
    if (!(plain && isTypedText(event)) && handleEditKey(event)) {
        event->accept();
        return;
    }
    if (isTypedText(event)) {
        replaceSelection(ByteMapping::Encode(event->text()), TextDocument::EditKind::Typing);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool EditorView::event(QEvent *event)
{
    // Qt asks with this event before it fires a shortcut. Accepting it makes the key arrive as an
    // ordinary key press, to be handled by keyPressEvent.
    if (event->type() == QEvent::ShortcutOverride) {
        // The keys the editing area answers itself are not shortcuts while it has focus.
        auto *key = static_cast<QKeyEvent *>(event);
        // Plain keys are text even where they are shortcuts; Alt and Ctrl ones stay shortcuts
        // (menus' access keys) unless they are editing keys below.
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
        const bool printable = isTypedText(key) && modifiers == Qt::NoModifier;
        // An editing key that is also a shortcut elsewhere in the window reaches handleEditKey
        // only if it is listed here, so a new one may have to be added in both places.
        static const QKeySequence::StandardKey editing[] = {
            QKeySequence::Undo,
            QKeySequence::Redo,
            QKeySequence::Cut,
            QKeySequence::Copy,
            QKeySequence::Paste,
            QKeySequence::SelectAll,
            QKeySequence::Delete,
            QKeySequence::DeleteStartOfWord,
            QKeySequence::DeleteEndOfWord,
            QKeySequence::MoveToNextWord,
            QKeySequence::MoveToPreviousWord,
            QKeySequence::MoveToStartOfDocument,
            QKeySequence::MoveToEndOfDocument,
            QKeySequence::SelectNextWord,
            QKeySequence::SelectPreviousWord,
            QKeySequence::SelectStartOfDocument,
            QKeySequence::SelectEndOfDocument,
        };
        bool ours = printable || key->key() == Qt::Key_Backspace;
        for (const QKeySequence::StandardKey standard : editing)
            ours = ours || key->matches(standard);
        if (ours) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void EditorView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton && clipboard()->supportsSelection()) {
        const std::size_t at = offsetAt(point);
        fetchText(QClipboard::Selection, [this, at](std::string_view bytes) {
            m_editing.moveCaret(at, false);
            insertBytes(bytes);
        });
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const std::size_t at = offsetAt(point);
    m_editing.closeRuns();
    m_selecting = true;
    const bool tripleClick =
        m_tripleClick.isActive() && (point - m_tripleClickPoint).manhattanLength() <
                                        QGuiApplication::styleHints()->startDragDistance();
    m_pressPoint = m_lastMouse = point;
    if (!tripleClick && !(event->modifiers() & Qt::ShiftModifier) && selectionLength() > 0 &&
        at >= selectionStart() && at < selectionEnd()) {
        // Pressed on the selection: it may be dragged; a plain click places the caret
        // when the button comes up.
        m_dragPending = true;
        m_selecting = false;
        return;
    }
    const bool unitGoesOn =
        m_selectUnit != Unit::Char && m_unitSelection == std::pair{anchor(), caret()};
    if (tripleClick) {
        m_tripleClick.stop();
        m_selectUnit = Unit::Line;
        selectUnitAt(at);
    } else if ((event->modifiers() & Qt::ShiftModifier) && unitGoesOn) {
        extendSelection(at);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        m_selectUnit = Unit::Char;
        m_editing.moveCaret(at, true);
    } else {
        m_selectUnit = Unit::Char;
        m_editing.moveCaret(at, false);
    }
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    emit selectionChanged();
}

void EditorView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    m_pressPoint = m_lastMouse = event->position().toPoint();
    m_selecting = true;
    m_selectUnit = Unit::Word;
    selectUnitAt(offsetAt(m_pressPoint));
    m_tripleClickPoint = m_pressPoint;
    m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    viewport()->update();
    setPrimarySelection();
    emit selectionChanged();
}

void EditorView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragPending && (event->buttons() & Qt::LeftButton)) {
        // Small movements of the hand during a click do not count as a drag.
        if ((event->position().toPoint() - m_pressPoint).manhattanLength() >=
            QGuiApplication::styleHints()->startDragDistance()) {
            m_dragPending = false;
            startDrag();
        }
        return;
    }
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Kept for the timer, which goes on selecting while the pointer rests outside the viewport and
    // no move events come. The timer is started only when it is not running, since restarting it
    // with each move would keep putting off its next step.
    m_lastMouse = event->position().toPoint();
    if (viewport()->rect().contains(m_lastMouse))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(AutoScrollInterval, this);
    extendSelection(offsetAt(m_lastMouse));
    ensureCaretVisible();
    viewport()->update();
    emit selectionChanged();
}

void EditorView::extendSelection(std::size_t at)
{
    // A click that selected nothing (on an empty last line) leaves characters to extend by.
    const Unit by = m_unitAnchor.start == m_unitAnchor.end ? Unit::Char : m_selectUnit;
    switch (by) {
    case Unit::Char:
        m_editing.moveCaret(at, true);
        break;
    case Unit::Word:
    case Unit::Line: {
        // Whole words or lines, from the one first clicked to the one under the pointer; on
        // either edge of the first (the start of the next line), the first alone.
        const bool onFirst = at >= m_unitAnchor.start && at <= m_unitAnchor.end;
        const Range unit = onFirst                      ? m_unitAnchor
                           : m_selectUnit == Unit::Word ? m_editing.wordAt(at)
                                                        : m_editing.lineAt(at);
        if (unit.start < m_unitAnchor.start)
            m_editing.setSelection(m_unitAnchor.end, unit.start);
        else
            m_editing.setSelection(m_unitAnchor.start, std::max(unit.end, m_unitAnchor.end));
        m_unitSelection = {anchor(), caret()};
        break;
    }
    }
}

void EditorView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragPending) {
        m_dragPending = false;
        // The press on the selection did not become a drag, so it was a click after all: it places
        // the caret where the button went down and ends the selection.
        moveCaret(offsetAt(m_pressPoint), false);
        return;
    }
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        m_autoScroll.stop();
        // Offered once when the button comes up, not for each step of the movement.
        setPrimarySelection();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void EditorView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        updateCaret();
    } else if (event->timerId() == m_autoScroll.timerId()) {
        // Faster the further the pointer is past the edge, as in Qt's own controls: a
        // step more for every AutoScrollReach pixels.
        const QRect area = viewport()->rect();
        const auto scroll = [](QScrollBar *bar, int beyond) {
            // A pointer 45 pixels past the edge gives 1 + 45 / 20 = 3 steps.
            const int steps = 1 + std::abs(beyond) / AutoScrollReach;
            bar->setValue(bar->value() + (beyond < 0 ? -steps : steps) * bar->singleStep());
        };
        if (m_lastMouse.y() < area.top())
            scroll(verticalScrollBar(), m_lastMouse.y() - area.top());
        else if (m_lastMouse.y() > area.bottom())
            scroll(verticalScrollBar(), m_lastMouse.y() - area.bottom());
        if (m_lastMouse.x() < area.left())
            scroll(horizontalScrollBar(), m_lastMouse.x() - area.left());
        else if (m_lastMouse.x() > area.right())
            scroll(horizontalScrollBar(), m_lastMouse.x() - area.right());
        // The pointer may be at rest, but the scroll has brought other text under it.
        extendSelection(offsetAt(m_lastMouse));
        viewport()->update();
        emit selectionChanged();
    } else if (event->timerId() == m_tripleClick.timerId()) {
        // The timer would repeat, so it is stopped the first time it fires. From then on a press
        // is an ordinary click again.
        m_tripleClick.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void EditorView::startDrag()
{
    auto *drag = new QDrag(this);
    drag->setMimeData(selectionMimeData());
    X11Selection::OfferDrag(drag->mimeData());
    const std::size_t start = selectionStart();
    const std::size_t end = selectionEnd();
    const std::size_t revision = m_document.revision();
    m_dragging = true;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    m_dragging = false;
    // Moved into another program: the text leaves this one. A move within this view
    // was done by the drop itself.
    if (action == Qt::MoveAction && m_document.revision() == revision &&
        drag->target() != viewport()) {
        m_editing.setSelection(start, end);
        deleteSelection();
    }
}

void EditorView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Entering is answered like a move, so the drop caret shows at once and the action is chosen
    // by the same rule.
    dragMoveEvent(event);
}

void EditorView::dragMoveEvent(QDragMoveEvent *event)
{
    m_dropCaret = offsetAt(event->position().toPoint());
    // Text dragged within this view is moved unless Ctrl is held. In other cases the action
    // proposed by Qt is taken.
    if (m_dragging && !(event->modifiers() & Qt::ControlModifier)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
    viewport()->update();
}

void EditorView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropCaret.reset();
    viewport()->update();
    event->accept();
}

void EditorView::dropEvent(QDropEvent *event)
{
    m_dropCaret.reset();
    const std::size_t at = offsetAt(event->position().toPoint());
    const bool move = m_dragging && event->dropAction() == Qt::MoveAction;
    if (move) {
        if (!m_editing.canMoveSelectionTo(at)) {
            event->ignore(); // onto itself: nothing moves
            viewport()->update();
            return;
        }
        // Out of its place and into the new one, as one step of the history.
        const std::size_t firstLine = m_document.store().lineOf(std::min(selectionStart(), at));
        try {
            m_editing.moveSelectionTo(at);
        } catch (const std::length_error &) {
            throw ECapacityError();
        }
        afterEdit(firstLine);
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    const std::optional<std::string> bytes = droppedBytes(*event);
    if (!bytes) {
        event->ignore();
        return;
    }
    m_editing.moveCaret(at, false);
    insertBytes(*bytes);
    m_editing.setSelection(at, caret());
    viewport()->update();
    event->acceptProposedAction();
}

// What is enabled is decided when the menu is made, from the selection, the clipboard and the
// history at that moment. A menu kept for later would show an old state, so contextMenuEvent makes
// a new one for each request.
QMenu *EditorView::makeContextMenu()
{
    auto *menu = new QMenu(this);
    const bool selection = selectionLength() > 0;
    const bool canPaste = clipboardHasText();
    auto add = [&](const QString &text,
                   const char *name,
                   QKeySequence::StandardKey key,
                   bool enabled,
                   void (EditorView::*command)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, command] {
            run([&] { (this->*command)(); });
        });
    };
    add(tr("&Undo"), "edit-undo", QKeySequence::Undo, m_document.canUndo(), &EditorView::undo);
    add(tr("&Redo"), "edit-redo", QKeySequence::Redo, m_document.canRedo(), &EditorView::redo);
    menu->addSeparator();
    add(tr("Cu&t"), "edit-cut", QKeySequence::Cut, selection, &EditorView::cut);
    add(tr("&Copy"), "edit-copy", QKeySequence::Copy, selection, &EditorView::copyCommand);
    add(tr("&Paste"), "edit-paste", QKeySequence::Paste, canPaste, &EditorView::paste);
    add(tr("Delete"),
        "edit-delete",
        QKeySequence::UnknownKey,
        selection,
        &EditorView::deleteSelection);
    menu->addSeparator();
    add(tr("Select All"),
        "select-all",
        QKeySequence::SelectAll,
        m_document.size() > 0,
        &EditorView::selectAll);
    return menu;
}

void EditorView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu();
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void EditorView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    // restartBlink repaints the caret only when it was hidden, but paintEvent draws it only with
    // focus, so the repaint is asked for here in any case.
    updateCaret();
    tellInputMethod(this, Qt::ImQueryAll);
}

void EditorView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    m_caretShown = false;
    updateCaret();
}

namespace {

// The pre-edit's caret and formats as an input method sends them, cut to the pre-edit's
// own size: any number at all may come, and painting adds them to offsets.
QList<QInputMethodEvent::Attribute> withinPreedit(QList<QInputMethodEvent::Attribute> attributes,
                                                  int size)
{
    for (QInputMethodEvent::Attribute &a : attributes) {
        a.start = std::clamp(a.start, 0, size);
        if (a.type == QInputMethodEvent::TextFormat) // a Cursor's length is its visibility
            a.length = std::clamp(a.length, 0, size - a.start);
    }
    return attributes;
}

} // namespace

void EditorView::inputMethodEvent(QInputMethodEvent *event)
{
    m_selectUnit = Unit::Char;
    if (!m_resetPreedit.isEmpty() &&
        (!event->commitString().isEmpty() || !event->preeditString().isEmpty())) {
        // IBus commits the text being composed when it is reset (in an engine's commit
        // mode), after the text that it belonged to has been committed or dropped. Only
        // that text, arriving at once, and only once.
        const bool late = event->commitString() == std::exchange(m_resetPreedit, QString()) &&
                          event->preeditString().isEmpty() && event->replacementLength() == 0 &&
                          m_resetAge.elapsed() < 1000;
        if (late) {
            event->accept();
            return;
        }
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0 && selectionLength() == 0) {
            // The input method replaces text around the caret (within its line). Its
            // numbers are another program's: summed wide, before they are clamped.
            const Place place = placeOf(caret());
            const qint64 units = place.piece->text.size();
            const int from =
                int(std::clamp<qint64>(qint64(place.unit) + event->replacementStart(), 0, units));
            const int to =
                int(std::clamp<qint64>(qint64(from) + event->replacementLength(), 0, units));
            m_editing.setSelection(place.begin + place.piece->byteAt(from),
                                   place.begin + place.piece->byteAt(to));
        }
        replaceSelection(ByteMapping::Encode(event->commitString()),
                         TextDocument::EditKind::Typing);
    }
    m_preedit = event->preeditString();
    m_preeditAttributes = withinPreedit(event->attributes(), int(m_preedit.size()));
    viewport()->update();
    event->accept();
}

void EditorView::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    // Typed here, not through the input method: it would deliver the text to whatever has
    // the focus (an open menu, say). A reset then drops what the input method still holds,
    // which would otherwise come back in the next page.
    const QString composed = m_preedit;
    resetInputMethod();
    replaceSelection(ByteMapping::Encode(composed), TextDocument::EditKind::Typing);
}

void EditorView::resetInputMethod()
{
    m_resetPreedit = std::exchange(m_preedit, QString());
    m_preeditAttributes.clear();
    m_resetAge.start();
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    viewport()->update();
}

QVariant EditorView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const Place place = placeOf(caret());
    const LayoutCache::Piece &piece = *place.piece;
    const std::size_t begin = place.begin;
    const std::size_t end = place.span.start + piece.end;
    const int cursor = place.unit;
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect(caret());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return cursor;
    case Qt::ImAnchorPosition:
        return anchor() >= begin && anchor() <= end ? piece.unitAt(anchor() - begin) : cursor;
    case Qt::ImSurroundingText:
        return piece.text;
    case Qt::ImCurrentSelection:
        return selectionLength() <= LayoutCache::LongLine ? ByteMapping::Decode(selectedBytes())
                                                          : QString();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImAbsolutePosition:
        return qlonglong(caret());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
