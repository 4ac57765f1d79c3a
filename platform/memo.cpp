// SPDX-License-Identifier: MIT
#include "memo.h"

#include "bytemapping.h"
#include "clipboard.h"
#include "exceptions.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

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
    return ByteMapping::Encode(document()->toRawText());
}

void TMemo::SetText(std::string_view bytes)
{
    replaceText(ByteMapping::Decode(bytes));
}

void TMemo::LoadText(std::string_view bytes)
{
    const QString text = ByteMapping::Decode(bytes);
    if (std::size_t(text.size()) > Capacity)
        throw ECapacityError();
    replaceText(text);
}

void TMemo::replaceText(const QString &text)
{
    const QScopedValueRollback replacing(m_replacing, true);
    setPlainText(text); // also clears the undo history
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

void TMemo::CutToClipboard()
{
    cut();
}

void TMemo::CopyToClipboard()
{
    copy();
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

QMimeData *TMemo::createMimeDataFromSelection() const
{
    return MimeDataFromShownText(textCursor().selectedText());
}

bool TMemo::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    textCursor().insertText(ShownTextFromMimeData(*source));
    ensureCursorVisible();
}

void TMemo::textEdited()
{
    if (!m_replacing && OnChange)
        OnChange();
}
