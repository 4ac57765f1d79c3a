// SPDX-License-Identifier: MIT
#include "memo.h"

#include "application.h"
#include "clipboard.h"
#include "exceptions.h"
#include "x11paste.h"

#include <QClipboard>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>

#include <climits>
#include <new>
#include <utility>

namespace {

// What other programs send never shrinks by more than a final NUL and line break on its
// way in, so a text this much larger than the capacity can never fit.
constexpr std::size_t MostForeign = TMemo::Capacity + 3;

void reach(TMemo::Step step)
{
    if (TMemo::FaultHook)
        TMemo::FaultHook(step);
}

// Runs what an event or a command of the editing area's own does: a failure goes to the
// error display, never into Qt's event loop.
template<class Handler> bool guarded(Handler &&handler)
{
    if (Application == nullptr) {
        handler();
        return true;
    }
    return Guard(std::forward<Handler>(handler));
}

} // namespace

TMemo::TMemo(QWidget *parent)
    : EditorView(parent)
{
    setCapacity(Capacity);
    connect(this, &EditorView::edited, this, [this] {
        if (OnChange)
            OnChange();
    });
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_x11Paste = X11Paste::open([this](const std::function<void()> &step) { run(step); });
        // Every edit, undo, move of the caret or the selection, and a page switch (which
        // replaces the text) gives a pending paste up: it would land where the user no
        // longer is.
        if (m_x11Paste)
            connect(this, &EditorView::selectionChanged, this, [this] { m_x11Paste->drop(); });
    }
}

TMemo::~TMemo() = default;

TextStore TMemo::Store() const
{
    TextStore text = document().store();
    reach(Step::Encode);
    return text;
}

void TMemo::SetStore(TextStore text)
{
    reach(Step::Decode);
    replaceText(std::move(text));
}

void TMemo::LoadStore(TextStore text)
{
    reach(Step::Decode);
    if (CountedSize(text) > Capacity)
        throw ECapacityError();
    replaceText(std::move(text));
}

void TMemo::replaceText(TextStore text)
{
    reach(Step::Fill);
    setText(std::move(text)); // reports no edit and clears the undo history
}

void TMemo::Clear()
{
    SetStore({});
}

int TMemo::SelLength() const
{
    return int(std::min<std::size_t>(selectionLength(), INT_MAX));
}

void TMemo::CutToClipboard()
{
    guarded([&] { cut(); });
}

void TMemo::CopyToClipboard()
{
    guarded([&] { copy(); });
}

void TMemo::PasteFromClipboard()
{
    guarded([&] { paste(); });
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

QMimeData *TMemo::selectionMimeData() const
{
    reach(Step::Encode);
    return EditorView::selectionMimeData();
}

bool TMemo::clipboardHasText() const
{
    return m_clipboard ? m_clipboard->HasText() : EditorView::clipboardHasText();
}

void TMemo::fetchText(QClipboard::Mode mode, std::function<void(std::string_view)> paste)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool ours =
        mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (!m_x11Paste || ours) {
        if (m_x11Paste)
            m_x11Paste->drop();
        EditorView::fetchText(mode, std::move(paste));
        return;
    }
    m_x11Paste->request(
        mode, MostForeign, [paste = std::move(paste)](const X11Paste::Answer &answer) {
            const std::string bytes = answer.bytes();
            reach(Step::Decode);
            paste(bytes);
        });
}

std::optional<std::string> TMemo::droppedBytes(const QDropEvent &event)
{
    if (!m_x11Paste || event.source() != nullptr)
        return EditorView::droppedBytes(event);
    const std::optional<X11Paste::Answer> answer =
        m_x11Paste->fetchDrop(MostForeign, DropPatienceMs);
    if (!answer)
        return std::nullopt;
    std::string bytes = answer->bytes();
    reach(Step::Decode);
    return bytes;
}

std::optional<std::string> TMemo::bytesFrom(const QMimeData *data) const
{
    std::optional<std::string> bytes = EditorView::bytesFrom(data);
    if (bytes)
        reach(Step::Decode);
    return bytes;
}

void TMemo::run(const std::function<void()> &command)
{
    guarded(command);
}

bool TMemo::event(QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = EditorView::event(event); });
    return handled;
}

bool TMemo::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        // A paint that runs out of memory shows what it could; the next one tries again.
        // No message: a dialog opened from inside a paint would paint over it.
        try {
            return EditorView::viewportEvent(event);
        } catch (const std::bad_alloc &) {
            return true;
        }
    }
    bool handled = false;
    guarded([&] { handled = EditorView::viewportEvent(event); });
    return handled;
}
