// SPDX-License-Identifier: MIT
#pragma once

#include "editorview.h"
#include "font.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The multi-line editing area. Its text is bytes, lines separated by CR LF, held in a
// TextStore; what it shows is those bytes through the byte mapping, so every byte
// survives. Every event it handles goes through the handler guard: a failure (memory
// running out) is shown, and the text stays as it was.
class TClipboard;
class X11Paste;

class TMemo : public EditorView
{
    Q_OBJECT

public:
    // The most bytes of text the editing area takes, from a file or an edit, counted
    // without a final line break (CountedSize), so that what a page switch makes of a
    // text always fits again; larger texts are refused. This bounds memory, not time.
    static constexpr std::size_t Capacity = std::size_t(1) << 30;

    explicit TMemo(QWidget *parent = nullptr);
    ~TMemo() override;

    // The text as a store: a copy shares every chunk, no byte is copied.
    TextStore Store() const;
    // Replaces the whole text without reporting a change, and clears the undo history
    // so that undo never brings back text that belonged to another page. Never refuses:
    // text that has been in the editing area always goes back in. When it fails (out of
    // memory), the editing area keeps the text it had.
    void SetStore(TextStore text);
    // As SetStore, for text from outside: raises ECapacityError, leaving the editing area
    // as it was, when the text is larger than Capacity.
    void LoadStore(TextStore text);
    void Clear();

    int SelLength() const;
    // The clipboard operations, each behind the handler guard wherever it is called from.
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();

    TFont Font() const;
    void SetFont(const TFont &font);
    QColor Color() const;
    void SetColor(const QColor &color);

    // Raised by every change of the text that the program did not make itself.
    std::function<void()> OnChange;

    // Where tests make the editing area fail as exhausted memory would: text on its way
    // out (Store, a copy), text on its way in (SetStore, LoadStore, a paste,
    // a drop), and the editing area taking in a whole text. Null in the program.
    enum class Step { Encode, Decode, Fill };
    static inline void (*FaultHook)(Step step) = nullptr;

    QMimeData *selectionMimeData() const override;
    std::optional<std::string> bytesFrom(const QMimeData *data) const override;
    // The clipboard's answer kept by the window, which never waits for the program that
    // owns the clipboard; without one, the clipboard is asked.
    void UseClipboard(const TClipboard *clipboard) { m_clipboard = clipboard; }
    bool clipboardHasText() const override;
    // On X11, text that another program owns is asked for without waiting, and pasted once
    // it has come; any change of the text, the selection or the page before then, or
    // another paste, gives it up. Our own text is pasted at once.
    void fetchText(QClipboard::Mode mode, std::function<void(std::string_view)> paste) override;
    // On X11, a drop from another program is asked for on the editor's own link, and waited
    // for at most DropPatienceMs of the source's silence: Qt's would hold the window for
    // ten seconds when the source does not answer.
    static constexpr int DropPatienceMs = 500;
    std::optional<std::string> droppedBytes(const QDropEvent &event) override;

protected:
    void run(const std::function<void()> &command) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void replaceText(TextStore text);

    const TClipboard *m_clipboard = nullptr;
    std::unique_ptr<X11Paste> m_x11Paste;
};
