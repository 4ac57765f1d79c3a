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
    // The most characters the editing area holds; larger texts are refused, because the
    // widget's layout of them would freeze the window for too long.
    static constexpr std::size_t Capacity = std::size_t(64) * 1024 * 1024;

    explicit TMemo(QWidget *parent = nullptr);

    std::string Text() const;
    // Replaces the whole text without reporting a change, and clears the undo history
    // so that undo never brings back text that belonged to another page. Never refuses:
    // text that has been in the editing area always goes back in. When it fails (out of
    // memory), the editing area shows the text it had.
    void SetText(std::string_view bytes);
    // As SetText, for text from outside: raises ECapacityError, leaving the editing area
    // as it was, when the text has more characters than Capacity.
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
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    std::unique_ptr<QMimeData> selectionData() const;
    void replaceText(const QString &text);
    void textEdited();

    bool m_replacing = false;
};
