// SPDX-License-Identifier: MIT
#include "editoraccessible.h"

#include "bytemapping.h"
#include "editorview.h"
#include "shown.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace {

constexpr std::size_t MarkBytes = 4 * 1024;
constexpr std::size_t ValueBytes = 1024 * 1024;
constexpr int SpacesTold = 16 * 1024 * 1024;
// Changes larger than this leave the marks after them to be made when asked for.
constexpr std::size_t LazyBytes = 4 * 1024 * 1024;
// Lines longer than this are asked about through a window of this size around the offset.
constexpr std::size_t WindowBytes = 8 * 1024;
// How far an edit may change how the bytes around it divide into characters: a sequence
// of four bytes, or CR LF, joined or split by it.
constexpr std::size_t EditReach = 8;

// The first place at or after offset where the text can be cut without changing what
// either side shows: the rule for text given to other programs, which readers are.
std::size_t cutAt(const TextStore &store, std::size_t offset)
{
    return Shown::ForeignCut(store, offset, store.size());
}

// Characters as readers count them (AT-SPI's offsets): code points, one past U+FFFF being
// one. Of what the bytes show, a pair is a high surrogate and a low one; every other code
// point, a placeholder included, is one unit.
int charactersIn(const QString &shown, int units)
{
    const auto high = [](QChar c) {
        return c.isHighSurrogate();
    };
    return units - int(std::count_if(shown.begin(), shown.begin() + units, high));
}

// The units of shown before its first characters.
int unitsOf(const QString &shown, int characters)
{
    int units = 0;
    for (; characters > 0 && units < shown.size(); --characters)
        units += shown[units].isHighSurrogate() && units + 1 < shown.size() ? 2 : 1;
    return units;
}

std::size_t charactersOf(const TextStore &store, std::size_t from, std::size_t to)
{
    const QString shown = ByteMapping::Decode(store.text(from, to - from));
    return std::size_t(charactersIn(shown, int(shown.size())));
}

int clampedCount(std::size_t characters)
{
    return int(std::min<std::size_t>(characters, INT_MAX));
}

// The text of a change as readers get it: the characters while it is small, else as
// many spaces (as Qt's own controls tell a removal), and for a change of many megabytes
// nothing, rather than a copy that no reader can take. characters counts them when needed.
QString toldText(const TextStore &store,
                 std::size_t at,
                 std::size_t length,
                 const std::function<int()> &characters)
{
    if (length <= ValueBytes)
        return ByteMapping::Decode(store.text(at, length));
    if (length / 4 > std::size_t(SpacesTold)) // more characters than that, whatever they are
        return {};
    const int count = characters();
    return count <= SpacesTold ? QString(count, u' ') : QString();
}

// Never destroyed: Qt's cache of interfaces may delete one after static destructors ran.
std::unordered_map<const EditorView *, EditorAccessible *> &registry()
{
    static auto *accessibles = new std::unordered_map<const EditorView *, EditorAccessible *>;
    return *accessibles;
}

// A reader's question answered from inside Qt's accessibility code: a failure (no memory
// for the text asked) gives an empty answer, never an exception through it.
template<class Answer, class Question> Answer answered(Answer fallback, Question &&question)
{
    try {
        return question();
    } catch (const std::exception &) {
        return fallback;
    }
}

} // namespace

EditorAccessible::EditorAccessible(EditorView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
    registry()[view] = this;
    m_toldCaret = view->caret();
    m_toldStart = view->selectionStart();
    m_toldEnd = view->selectionEnd();
}

EditorAccessible::~EditorAccessible()
{
    const auto found = std::find_if(registry().begin(),
                                    registry().end(),
                                    [this](const auto &entry) { return entry.second == this; });
    if (found != registry().end())
        registry().erase(found);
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

EditorAccessible *EditorAccessible::existing(const EditorView *view)
{
    // Qt makes interfaces without a reader too (for its own events): only a running
    // reader is told, and only then are the marks kept up to date.
    if (!QAccessible::isActive() && Listener == nullptr)
        return nullptr;
    const auto found = registry().find(view);
    return found == registry().end() ? nullptr : found->second;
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

// Marks ---------------------------------------------------------------------------------

EditorAccessible::Mark EditorAccessible::markAt(std::size_t index) const
{
    Mark mark = m_marks[index];
    if (index >= m_pendingFrom) {
        mark.byte += m_pendingBytes;
        mark.characters += m_pendingCharacters;
    }
    return mark;
}

void EditorAccessible::movePending(std::size_t index) const
{
    for (std::size_t i = m_pendingFrom; i < index; ++i) {
        m_marks[i].byte += m_pendingBytes;
        m_marks[i].characters += m_pendingCharacters;
    }
    for (std::size_t i = index; i < m_pendingFrom; ++i) {
        m_marks[i].byte -= m_pendingBytes;
        m_marks[i].characters -= m_pendingCharacters;
    }
    m_pendingFrom = index;
    if (index == m_marks.size()) // no mark left short: marks added later are exact
        m_pendingBytes = m_pendingCharacters = 0;
}

std::size_t EditorAccessible::lastMarkAtOrBefore(std::size_t byte) const
{
    std::size_t low = 0; // markAt(low).byte <= byte: the first mark is at 0
    std::size_t high = m_marks.size();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (markAt(middle).byte <= byte)
            low = middle;
        else
            high = middle;
    }
    return low;
}

void EditorAccessible::ensureMarks() const
{
    const TextDocument &document = view()->document();
    if (m_revision == document.revision())
        return;
    m_marks.assign(1, {0, 0});
    m_pendingFrom = 0;
    m_pendingBytes = m_pendingCharacters = 0;
    m_complete = document.size() == 0;
    m_revision = document.revision();
}

void EditorAccessible::extendMarks(const TextStore &store,
                                   std::size_t byte,
                                   std::size_t characters) const
{
    // Marks are made from the start as far as questions reach: a new text costs nothing
    // until a reader asks about its end.
    if (m_complete || (markAt(m_marks.size() - 1).byte > byte &&
                       markAt(m_marks.size() - 1).characters > characters))
        return;
    movePending(m_marks.size());
    while (!m_complete && m_marks.back().byte <= byte && m_marks.back().characters <= characters) {
        const Mark last = m_marks.back();
        const std::size_t next = cutAt(store, last.byte + MarkBytes);
        m_marks.push_back({next, last.characters + charactersOf(store, last.byte, next)});
        m_complete = next >= store.size();
    }
}

void EditorAccessible::forgetMarksAfter(std::size_t index)
{
    movePending(index + 1);
    m_marks.resize(index + 1);
    m_complete = false;
}

void EditorAccessible::updateMarks(std::size_t at, std::size_t removed, std::size_t inserted)
{
    // The marks before the edit's reach stay, those after it move by what it changed, and
    // those between are made again from the text as it is now.
    const TextStore &store = view()->document().store();
    const std::size_t left = lastMarkAtOrBefore(at > EditReach ? at - EditReach : 0);
    const std::size_t reach = at + removed + EditReach;
    std::size_t right = lastMarkAtOrBefore(reach);
    if (markAt(right).byte < reach)
        ++right; // the first mark at or after the reach, if any
    const bool after = right < m_marks.size();
    // Past the marks made so far, or a change of megabytes: the marks after it are made
    // again when asked for, rather than now.
    if ((!after && !m_complete) || removed > LazyBytes || inserted > LazyBytes) {
        forgetMarksAfter(left);
        return;
    }
    movePending(right);
    const Mark from = m_marks[left];
    const std::size_t oldCharacters = after ? m_marks[right].characters + m_pendingCharacters : 0;
    const std::size_t end =
        after ? m_marks[right].byte + m_pendingBytes + inserted - removed : store.size();
    std::vector<Mark> fresh;
    Mark last = from;
    for (;;) {
        const std::size_t next = cutAt(store, last.byte + MarkBytes);
        if (next >= end)
            break;
        last = {next, last.characters + charactersOf(store, last.byte, next)};
        fresh.push_back(last);
    }
    const std::size_t endCharacters = last.characters + charactersOf(store, last.byte, end);
    const auto first = m_marks.begin() + std::ptrdiff_t(left + 1);
    const std::size_t between = right - left - 1;
    std::copy_n(fresh.begin(), std::min(between, fresh.size()), first);
    if (fresh.size() > between)
        m_marks.insert(
            first + std::ptrdiff_t(between), fresh.begin() + std::ptrdiff_t(between), fresh.end());
    else
        m_marks.erase(first + std::ptrdiff_t(fresh.size()), first + std::ptrdiff_t(between));
    m_pendingFrom = left + 1 + fresh.size();
    if (after) {
        m_pendingBytes += inserted - removed;
        m_pendingCharacters += endCharacters - oldCharacters;
    } else {
        m_pendingBytes = m_pendingCharacters = 0;
    }
}

int EditorAccessible::charactersBefore(const TextStore &store, std::size_t byte) const
{
    const std::size_t revision = view()->document().revision();
    if (m_known.revision == revision && m_known.byte == byte)
        return clampedCount(m_known.characters);
    extendMarks(store, byte, std::size_t(-1));
    const Mark mark = markAt(lastMarkAtOrBefore(byte));
    const std::size_t characters =
        mark.characters + charactersOf(store, mark.byte, std::min(byte, store.size()));
    m_known = {revision, byte, characters};
    return clampedCount(characters);
}

int EditorAccessible::charactersBefore(std::size_t byte) const
{
    ensureMarks();
    return charactersBefore(view()->document().store(), byte);
}

std::size_t EditorAccessible::byteAt(int characters) const
{
    ensureMarks();
    const TextStore &store = view()->document().store();
    const auto wanted = std::size_t(std::max(0, characters));
    extendMarks(store, std::size_t(-1), wanted);
    std::size_t low = 0;
    std::size_t high = m_marks.size();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (markAt(middle).characters <= wanted)
            low = middle;
        else
            high = middle;
    }
    const Mark mark = markAt(low);
    const std::size_t end = high < m_marks.size() ? markAt(high).byte : store.size();
    const std::string bytes = store.text(mark.byte, end - mark.byte);
    // Character by character from the mark.
    std::size_t counted = mark.characters;
    std::size_t at = 0;
    while (at < bytes.size() && counted < wanted) {
        at += Shown::CodePointLength(std::string_view(bytes).substr(at));
        ++counted;
    }
    return mark.byte + at;
}

// Changes ------------------------------------------------------------------------------

void EditorAccessible::changed(const EditorView *view, const TextDocument::Change &change)
{
    if (EditorAccessible *accessible = existing(view))
        accessible->report(change);
}

void EditorAccessible::report(const TextDocument::Change &change)
{
    // Told from inside the document's change: nothing may fail out of here into the edit.
    try {
        const TextDocument &document = view()->document();
        const TextStore &store = document.store();
        // Marks made for the text just changed follow the change; older ones are made
        // again. Those before the change hold either way: its bytes before it are as
        // they were.
        if (m_revision + 1 == document.revision()) {
            updateMarks(change.offset, change.removed, change.inserted);
            m_revision = document.revision();
        } else {
            ensureMarks();
        }
        // So does the last count made before it (most often the caret's, where a key types).
        if (m_known.revision + 1 == document.revision() && m_known.byte <= change.offset)
            m_known.revision = document.revision();
        if (change.removed == 0 && change.inserted == 0)
            return;
        const std::size_t at = change.offset;
        const int position = charactersBefore(store, at);
        static const TextStore none;
        const TextStore &removedText = change.removedText != nullptr ? *change.removedText : none;
        const QString removed = toldText(removedText, 0, removedText.size(), [&] {
            return clampedCount(charactersOf(removedText, 0, removedText.size()));
        });
        const QString inserted = toldText(store, at, change.inserted, [&] {
            return charactersBefore(store, at + change.inserted) - position;
        });
        if (change.removed == 0) {
            QAccessibleTextInsertEvent event(view(), position, inserted);
            tell(event);
        } else if (change.inserted == 0) {
            QAccessibleTextRemoveEvent event(view(), position, removed);
            tell(event);
        } else {
            QAccessibleTextUpdateEvent event(view(), position, removed, inserted);
            tell(event);
        }
    } catch (const std::exception &) {
        m_revision = std::size_t(-1);
    }
}

void EditorAccessible::selectionMoved(const EditorView *view)
{
    EditorAccessible *accessible = existing(view);
    if (accessible == nullptr || accessible->m_quiet)
        return;
    try {
        // As Qt's own controls: the caret's moves, and every change of what is selected
        // (nothing selected counts as one state, wherever the caret is).
        const std::size_t caret = view->caret();
        const std::size_t start = view->selectionLength() > 0 ? view->selectionStart() : 0;
        const std::size_t end = view->selectionLength() > 0 ? view->selectionEnd() : 0;
        const bool moved = caret != accessible->m_toldCaret;
        const bool selected = start != accessible->m_toldStart || end != accessible->m_toldEnd;
        accessible->m_toldCaret = caret;
        accessible->m_toldStart = start;
        accessible->m_toldEnd = end;
        if (selected) {
            QAccessibleTextSelectionEvent event(const_cast<EditorView *>(view),
                                                accessible->charactersBefore(view->anchor()),
                                                accessible->charactersBefore(caret));
            tell(event);
        }
        if (moved) {
            QAccessibleTextCursorEvent event(const_cast<EditorView *>(view),
                                             accessible->charactersBefore(caret));
            tell(event);
        }
    } catch (const std::exception &) {
        accessible->m_revision = std::size_t(-1);
    }
}

void EditorAccessible::replaced(EditorView *view)
{
    EditorAccessible *accessible = existing(view);
    if (accessible == nullptr)
        return;
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
    if (view->hasFocus()) {
        QAccessibleEvent focus(view, QAccessible::Focus);
        tell(focus);
    }
}

void EditorAccessible::tell(QAccessibleEvent &event)
{
    if (Listener)
        Listener(event);
    QAccessible::updateAccessibility(&event);
}

// Questions ----------------------------------------------------------------------------

void EditorAccessible::selection(int index, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (index != 0 || view()->selectionLength() == 0)
        return;
    answered(0, [&] {
        *startOffset = charactersBefore(view()->selectionStart());
        *endOffset = charactersBefore(view()->selectionEnd());
        return 0;
    });
}

int EditorAccessible::selectionCount() const
{
    return view()->selectionLength() > 0 ? 1 : 0;
}

int EditorAccessible::cursorPosition() const
{
    return answered(0, [&] { return charactersBefore(view()->caret()); });
}

QString EditorAccessible::text(int startOffset, int endOffset) const
{
    return answered(QString(), [&] {
        // A reader asking for more than a mebibyte (the whole of a large text, say) gets
        // the first: the rest would cost the window seconds and gigabytes, as one string.
        const TextStore &store = view()->document().store();
        const std::size_t from = byteAt(startOffset);
        std::size_t to = byteAt(endOffset);
        if (to <= from)
            return QString();
        if (to - from > ValueBytes)
            to = cutAt(store, from + ValueBytes);
        return ByteMapping::Decode(store.text(from, to - from));
    });
}

int EditorAccessible::characterCount() const
{
    return answered(0, [&] { return charactersBefore(view()->document().size()); });
}

EditorAccessible::Span EditorAccessible::around(int offset,
                                                QAccessible::TextBoundaryType boundaryType) const
{
    const TextStore &store = view()->document().store();
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    if (boundaryType == QAccessible::NoBoundary && store.size() <= ValueBytes)
        return {0, count, text(0, count)};
    // The line holding the offset, as a block of a document of its own, followed by its
    // break (so that the character at the end of a line is the break, as in Qt's own
    // controls), and of a very long line only a window around the offset.
    const std::size_t byte = byteAt(offset);
    const std::size_t line = store.lineOf(byte);
    std::size_t from = store.lineStart(line);
    std::size_t to = store.lineEnd(line);
    bool breakAfter = line + 1 < store.lineCount();
    if (to - from > WindowBytes) {
        if (byte - from > WindowBytes / 2)
            from = cutAt(store, byte - WindowBytes / 2);
        if (to - byte > WindowBytes / 2) {
            to = cutAt(store, byte + WindowBytes / 2);
            breakAfter = false;
        }
    }
    const int first = charactersBefore(from);
    QString shown = ByteMapping::Decode(store.text(from, to - from));
    if (breakAfter)
        shown += u'\n';
    QTextDocument document;
    document.setPlainText(shown);
    QTextCursor cursor(&document);
    cursor.setPosition(unitsOf(shown, std::max(0, offset - first)));
    // Lines are never wrapped: a line is its paragraph.
    const bool whole =
        boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::NoBoundary;
    const QPair<int, int> found = QAccessible::qAccessibleTextBoundaryHelper(
        cursor, whole ? QAccessible::ParagraphBoundary : boundaryType);
    return {first + charactersIn(shown, found.first),
            first + charactersIn(shown, found.second),
            shown.mid(found.first, found.second - found.first)};
}

QString EditorAccessible::textAtOffset(int offset,
                                       QAccessible::TextBoundaryType boundaryType,
                                       int *startOffset,
                                       int *endOffset) const
{
    *startOffset = *endOffset = -1;
    return answered(QString(), [&] {
        Span at = around(offset, boundaryType);
        *startOffset = at.start;
        *endOffset = at.end;
        return at.text;
    });
}

QString EditorAccessible::textBeforeOffset(int offset,
                                           QAccessible::TextBoundaryType boundaryType,
                                           int *startOffset,
                                           int *endOffset) const
{
    *startOffset = *endOffset = -1;
    return answered(QString(), [&] {
        const Span at = around(offset, boundaryType);
        Span before = at.start > 0 ? around(at.start - 1, boundaryType) : at;
        *startOffset = before.start;
        *endOffset = before.end;
        return before.text;
    });
}

QString EditorAccessible::textAfterOffset(int offset,
                                          QAccessible::TextBoundaryType boundaryType,
                                          int *startOffset,
                                          int *endOffset) const
{
    *startOffset = *endOffset = -1;
    return answered(QString(), [&] {
        const Span at = around(offset, boundaryType);
        Span after = around(at.end, boundaryType);
        *startOffset = after.start;
        *endOffset = after.end;
        return after.text;
    });
}

QRect EditorAccessible::characterRect(int offset) const
{
    return answered(QRect(), [&] {
        const QRect caret = view()->caretRect(byteAt(offset));
        const QRect next = view()->caretRect(byteAt(offset < INT_MAX ? offset + 1 : offset));
        const int width = next.top() == caret.top() ? std::max(1, next.left() - caret.left()) : 1;
        return QRect(view()->viewport()->mapToGlobal(caret.topLeft() + QPoint(1, 0)),
                     QSize(width, caret.height()));
    });
}

int EditorAccessible::offsetAtPoint(const QPoint &point) const
{
    return answered(-1, [&] {
        // Far beyond any screen, but within what mapping to the view can add and subtract.
        constexpr int Far = 1 << 24;
        const QPoint near(std::clamp(point.x(), -Far, Far), std::clamp(point.y(), -Far, Far));
        return charactersBefore(view()->offsetAt(view()->viewport()->mapFromGlobal(near)));
    });
}

// The whole text has one font and one pair of colours, so a run is what Qt's own control
// gives for a plain text: a line's characters, or the break after them alone (an empty
// line's break included); of a very long line, the window around the offset. Readers build
// the line they speak from these runs.
QString EditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    return answered(QString(), [&] {
        const int count = characterCount();
        if (offset == -2)
            offset = cursorPosition(); // where IAccessible2 asks at the caret
        if (offset == -1 || offset == count)
            offset = count - 1; // at the end: the last character's run
        if (offset < 0 || offset > count)
            return QString();
        const TextStore &store = view()->document().store();
        const std::size_t byte = byteAt(offset);
        const std::size_t line = store.lineOf(byte);
        std::size_t from = store.lineStart(line);
        std::size_t to = store.lineEnd(line);
        if (byte >= to) {
            *startOffset = offset;
            *endOffset = offset + 1;
        } else {
            if (to - from > WindowBytes) {
                if (byte - from > WindowBytes / 2)
                    from = cutAt(store, byte - WindowBytes / 2);
                if (to - byte > WindowBytes / 2)
                    to = cutAt(store, byte + WindowBytes / 2);
            }
            *startOffset = charactersBefore(from);
            *endOffset = charactersBefore(to);
        }
        const QFont font = view()->font();
        const auto rgb = [](const QColor &colour) {
            return QStringLiteral("rgb(%1,%2,%3)")
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue());
        };
        QString family = font.family();
        for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'})
            family.replace(special, QString(u'\\') + special);
        QString shown = QStringLiteral("font-family:\"%1\";").arg(family);
        if (const int points = int(font.pointSize()); points > 0)
            shown += QStringLiteral("font-size:%1pt;").arg(points);
        shown += QStringLiteral("font-weight:%1;font-style:%2;text-position:baseline;")
                     .arg(QLatin1String(font.weight() > QFont::Normal ? "bold" : "normal"),
                          QLatin1String(font.style() == QFont::StyleItalic    ? "italic"
                                        : font.style() == QFont::StyleOblique ? "oblique"
                                                                              : "normal"));
        shown += QStringLiteral("background-color:%1;color:%2;text-align:left;")
                     .arg(rgb(view()->palette().color(QPalette::Base)),
                          rgb(view()->palette().color(QPalette::Text)));
        return shown;
    });
}

// Commands -----------------------------------------------------------------------------

void EditorAccessible::command(const std::function<void()> &what)
{
    // The steps of a command are not told one by one: readers hear of its outcome.
    m_quiet = true;
    view()->run([&] {
        try {
            what();
        } catch (...) {
            m_quiet = false;
            throw;
        }
    });
    m_quiet = false;
    selectionMoved(view());
}

void EditorAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int index)
{
    if (index == 0)
        command([&] { view()->setSelection(view()->caret(), view()->caret()); });
}

void EditorAccessible::setSelection(int index, int startOffset, int endOffset)
{
    if (index == 0)
        command([&] { view()->setSelection(byteAt(startOffset), byteAt(endOffset)); });
}

void EditorAccessible::setCursorPosition(int position)
{
    command([&] {
        const std::size_t at = byteAt(position);
        view()->setSelection(at, at);
    });
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    command([&] { view()->setSelection(byteAt(startIndex), byteAt(endIndex)); });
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
    command([&] {
        EditorView *editor = view();
        const std::size_t from = byteAt(std::min(startOffset, endOffset));
        const std::size_t to = byteAt(std::max(startOffset, endOffset));
        const std::string bytes = ByteMapping::BytesFromForeignText(text);
        // The user's selection stays where it was in the text, as Qt's own controls keep
        // it: before the change it is as it was, inside or at its end it goes after the
        // new text, and after it moves with the text.
        const auto kept = [&](std::size_t offset) {
            if (offset < from)
                return offset;
            if (offset <= to)
                return from + bytes.size();
            return offset - (to - from) + bytes.size();
        };
        const std::size_t anchor = kept(editor->anchor());
        const std::size_t caret = kept(editor->caret());
        editor->setSelection(from, to);
        editor->insertBytes(bytes);
        editor->setSelection(anchor, caret);
    });
}
