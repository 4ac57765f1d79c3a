// SPDX-License-Identifier: MIT
#include "editoraccessible.h"

#include "bytemapping.h"
#include "editorview.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

constexpr std::size_t MarkBytes = 64 * 1024;
constexpr std::size_t ValueBytes = 1024 * 1024;

// The first place at or after offset where the text can be cut without changing what
// either side shows: not inside a character, not between the CR and the LF of a break.
std::size_t cutAt(const TextStore &store, std::size_t offset)
{
    const std::size_t size = store.size();
    offset = Shown::CodePointBoundary(store, std::min(offset, size));
    if (offset > 0 && offset < size && store.at(offset - 1) == '\r' && store.at(offset) == '\n')
        ++offset;
    return std::min(offset, size);
}

std::size_t unitsOf(const TextStore &store, std::size_t from, std::size_t to)
{
    return std::size_t(ByteMapping::Decode(store.text(from, to - from)).size());
}

} // namespace

EditorAccessible::EditorAccessible(EditorView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

QAccessibleInterface *EditorAccessible::factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("EditorView") && object && object->isWidgetType())
        return new EditorAccessible(static_cast<EditorView *>(object));
    return nullptr;
}

EditorView *EditorAccessible::view() const
{
    return static_cast<EditorView *>(widget());
}

void *EditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditorAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString EditorAccessible::text(QAccessible::Text which) const
{
    // Readers read through the text interface; the whole text as one value is given only
    // while it is small, so that no question about it decodes a gigabyte.
    if (which == QAccessible::Value)
        return view()->document().size() <= ValueBytes ? text(0, characterCount()) : QString();
    return QAccessibleWidget::text(which);
}

void EditorAccessible::refreshMarks() const
{
    const TextDocument &document = view()->document();
    if (m_revision == document.revision())
        return;
    const TextStore &store = document.store();
    m_marks.clear();
    m_marks.push_back({0, 0});
    while (m_marks.back().byte < store.size()) {
        const Mark last = m_marks.back();
        const std::size_t next = cutAt(store, last.byte + MarkBytes);
        m_marks.push_back({next, last.units + unitsOf(store, last.byte, next)});
    }
    m_revision = document.revision();
}

int EditorAccessible::unitsBefore(std::size_t byte) const
{
    refreshMarks();
    const TextStore &store = view()->document().store();
    const auto mark = std::prev(
        std::upper_bound(m_marks.begin(), m_marks.end(), byte, [](std::size_t b, const Mark &m) {
            return b < m.byte;
        }));
    const std::size_t units =
        mark->units + unitsOf(store, mark->byte, std::min(byte, store.size()));
    return int(std::min<std::size_t>(units, INT_MAX));
}

std::size_t EditorAccessible::byteAt(int units) const
{
    refreshMarks();
    const TextStore &store = view()->document().store();
    const auto wanted = std::size_t(std::max(0, units));
    const auto mark = std::prev(
        std::upper_bound(m_marks.begin(), m_marks.end(), wanted, [](std::size_t u, const Mark &m) {
            return u < m.units;
        }));
    const std::size_t end = std::next(mark) == m_marks.end() ? store.size() : std::next(mark)->byte;
    std::vector<std::uint32_t> offsets;
    const QString shown = DecodeWithOffsets(store.text(mark->byte, end - mark->byte), offsets);
    const std::size_t inside =
        std::min<std::size_t>(wanted - mark->units, std::size_t(shown.size()));
    return mark->byte + offsets[inside];
}

void EditorAccessible::selection(int index, int *startOffset, int *endOffset) const
{
    if (index != 0 || view()->selectionLength() == 0) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = unitsBefore(view()->selectionStart());
    *endOffset = unitsBefore(view()->selectionEnd());
}

int EditorAccessible::selectionCount() const
{
    return view()->selectionLength() > 0 ? 1 : 0;
}

void EditorAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int index)
{
    if (index == 0)
        view()->setSelection(view()->caret(), view()->caret());
}

void EditorAccessible::setSelection(int index, int startOffset, int endOffset)
{
    if (index == 0)
        view()->setSelection(byteAt(startOffset), byteAt(endOffset));
}

int EditorAccessible::cursorPosition() const
{
    return unitsBefore(view()->caret());
}

void EditorAccessible::setCursorPosition(int position)
{
    const std::size_t at = byteAt(position);
    view()->setSelection(at, at);
}

QString EditorAccessible::text(int startOffset, int endOffset) const
{
    const std::size_t from = byteAt(startOffset);
    const std::size_t to = byteAt(endOffset);
    if (to <= from)
        return {};
    return ByteMapping::Decode(view()->document().store().text(from, to - from));
}

int EditorAccessible::characterCount() const
{
    return unitsBefore(view()->document().size());
}

QRect EditorAccessible::characterRect(int offset) const
{
    const QRect caret = view()->caretRect(byteAt(offset));
    const QRect next = view()->caretRect(byteAt(offset + 1));
    const int width = next.top() == caret.top() ? std::max(1, next.left() - caret.left()) : 1;
    return QRect(view()->viewport()->mapToGlobal(caret.topLeft() + QPoint(1, 0)),
                 QSize(width, caret.height()));
}

int EditorAccessible::offsetAtPoint(const QPoint &point) const
{
    return unitsBefore(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    view()->setSelection(byteAt(startIndex), byteAt(endIndex));
}

QString EditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

void EditorAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, {});
}

void EditorAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void EditorAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    view()->setSelection(byteAt(startOffset), byteAt(endOffset));
    view()->insertBytes(ByteMapping::BytesFromForeignText(text));
}
