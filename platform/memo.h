// SPDX-License-Identifier: MIT
#pragma once

#include "font.h"

#include <QPlainTextEdit>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The multi-line editing area. Its text is bytes, lines separated by CR LF; what the
// widget shows is those bytes through the byte mapping, so every byte survives.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    // The largest Cost of a text the editing area takes from outside; a costlier text is
    // refused, because the widget would freeze the window for too long and take too much
    // memory to hold it. A file of more bytes is refused before it is read.
    static constexpr std::size_t Capacity = std::size_t(128) * 1024 * 1024;
    // What the widget spends on a text, counted in characters: each character, each line
    // (a line costs the widget about as much as dozens of characters), and each character
    // of a line so long that laying it out costs far more than holding it.
    static std::size_t Cost(QStringView text);

    explicit TMemo(QWidget *parent = nullptr);

    std::string Text() const;
    // Replaces the whole text without reporting a change, and clears the undo history
    // so that undo never brings back text that belonged to another page. Never refuses:
    // text that has been in the editing area always goes back in. When it fails (out of
    // memory), the editing area shows the text it had.
    void SetText(std::string_view bytes);
    // As SetText, for text from outside: raises ECapacityError, leaving the editing area
    // as it was, when the text costs more than Capacity.
    void LoadText(std::string_view bytes);
    void Clear();

    int SelLength() const;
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
    // out (Text, copy), text decoded on its way in (SetText, LoadText, paste, drop), and
    // the widget taking in a whole text. Null in the program.
    enum class Step { Encode, Decode, Fill };
    static inline void (*FaultHook)(Step step) = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    std::unique_ptr<QMimeData> selectionData() const;
    void replaceText(const QString &text);
    void textEdited();

    bool m_replacing = false;
};
