// SPDX-License-Identifier: MIT
#include "memo.h"

#include "application.h"
#include "bytemapping.h"
#include "clipboard.h"
#include "exceptions.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Measured on QPlainTextEdit without wrapping: a character costs about 5 bytes and
// 0.02 us to load, a line about 110 bytes and 2 us, and a character of a line laid out
// whole (a long line is laid out when shown) about 40 bytes and 0.5 us.
constexpr std::size_t LineWeight = 64;
constexpr qsizetype LongLine = 64 * 1024;
constexpr std::size_t LongLineWeight = 15;

void reach(TMemo::Step step)
{
    if (TMemo::FaultHook)
        TMemo::FaultHook(step);
}

} // namespace

TMemo::TMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::textEdited);
}

std::string TMemo::Text() const
{
    // Raw text: toPlainText() would turn non-breaking spaces into spaces.
    std::string bytes = ByteMapping::Encode(document()->toRawText());
    reach(Step::Encode);
    return bytes;
}

void TMemo::SetText(std::string_view bytes)
{
    QString text = ByteMapping::Decode(bytes);
    reach(Step::Decode);
    replaceText(text);
}

std::size_t TMemo::Cost(QStringView text)
{
    std::size_t cost = std::size_t(text.size());
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        cost += LineWeight;
        if (end - start > LongLine)
            cost += LongLineWeight * std::size_t(end - start);
        start = end + 1;
    }
    return cost;
}

void TMemo::LoadText(std::string_view bytes)
{
    const QString text = ByteMapping::Decode(bytes);
    reach(Step::Decode);
    if (Cost(text) > Capacity)
        throw ECapacityError();
    replaceText(text);
}

void TMemo::replaceText(const QString &text)
{
    // The widget empties itself before it takes the new text: should that fail, the old
    // text goes back, so that no page is left showing a part or nothing.
    const QString old = document()->isEmpty() ? QString() : document()->toRawText();
    const QScopedValueRollback replacing(m_replacing, true);
    try {
        setPlainText(text); // also clears the undo history
        reach(Step::Fill);
    } catch (...) {
        setPlainText(old);
        throw;
    }
}

void TMemo::Clear()
{
    SetText({});
}

int TMemo::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

// Both make the clipboard's data in full before the clipboard or the text is touched, so
// that a failure leaves them as they were.
void TMemo::CutToClipboard()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    QGuiApplication::clipboard()->setMimeData(selectionData().release());
    cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TMemo::CopyToClipboard()
{
    if (textCursor().hasSelection())
        QGuiApplication::clipboard()->setMimeData(selectionData().release());
}

void TMemo::PasteFromClipboard()
{
    paste();
}

TFont TMemo::Font() const
{
    return {font(), palette().color(QPalette::Text)};
}

void TMemo::SetFont(const TFont &value)
{
    setFont(value.font);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, value.color);
    setPalette(pal);
}

QColor TMemo::Color() const
{
    return palette().color(QPalette::Base);
}

void TMemo::SetColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter would insert a line separator: a break on screen that the file would
    // not have. It starts a new line as Enter does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        textCursor().insertBlock();
        ensureCursorVisible();
        return;
    }
    // With no other control to take the focus, the widget would insert the Tab itself.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

std::unique_ptr<QMimeData> TMemo::selectionData() const
{
    std::unique_ptr<QMimeData> data(MimeDataFromShownText(textCursor().selectedText()));
    reach(Step::Encode);
    return data;
}

void TMemo::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's own Cut and Copy would empty the clipboard, and Cut remove the selection, when
    // making the clipboard's data fails; the editing area's own commands replace them.
    QMenu *menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction *standard : menu->actions()) {
        void (TMemo::*command)() = nullptr;
        if (standard->objectName() == QLatin1String("edit-cut"))
            command = &TMemo::CutToClipboard;
        else if (standard->objectName() == QLatin1String("edit-copy"))
            command = &TMemo::CopyToClipboard;
        if (command == nullptr)
            continue;
        auto *action = new QAction(standard->icon(), standard->text(), menu);
        action->setObjectName(standard->objectName());
        action->setEnabled(standard->isEnabled());
        connect(action, &QAction::triggered, this, [this, command] {
            Guard([&] { (this->*command)(); });
        });
        menu->insertAction(standard, action);
        menu->removeAction(standard);
    }
    menu->popup(event->globalPos());
}

// Qt calls the three below from its own events (context menu, drag and drop, the mouse
// selection), where no command's guard runs: a failure is shown here and goes no further.
QMimeData *TMemo::createMimeDataFromSelection() const
{
    std::unique_ptr<QMimeData> data;
    Guard([&] { data = selectionData(); });
    return data.release(); // null when it failed: Qt's clipboard takes that as empty
}

bool TMemo::canInsertFromMimeData(const QMimeData *source) const
{
    bool can = false;
    Guard([&] { can = source && source->hasText(); });
    return can;
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    Guard([&] {
        if (!source || !source->hasText())
            return;
        const QString text = ShownTextFromMimeData(*source);
        reach(Step::Decode);
        textCursor().insertText(text);
        ensureCursorVisible();
    });
}

void TMemo::textEdited()
{
    if (!m_replacing && OnChange)
        OnChange();
}
