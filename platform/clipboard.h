// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include "textstore.h"

#include <memory>
#include <optional>
#include <string>

class QMimeData;

// Whether the clipboard holds plain text, answered at once. The answer is kept current
// from the clipboard's change notifications: asking the program that owns the clipboard
// at the moment a menu or shortcut needs it would stall the window for as long as that
// program does not answer. Until the owner has answered, the clipboard counts as holding
// no text.
class TClipboard : public QObject
{
    Q_OBJECT

public:
    explicit TClipboard(QObject *parent);
    ~TClipboard() override;

    bool HasText() const;

private:
    class X11Query;

    void changed();

    bool m_hasText = false;
    std::unique_ptr<X11Query> m_x11;
};

// What the editing area puts on the clipboard for a range of its text: other programs read
// it as Unicode (a byte that is not UTF-8 reads as U+FFFD), and the editor reads back the
// exact bytes. Made when it is asked for: copying or selecting a large text costs nothing
// until another program, or a paste, wants it.
QMimeData *MimeDataFromText(const TextStore &text, std::size_t offset, std::size_t length);

// The text that data made by MimeDataFromText stands for; nothing for any other data.
struct TextRange
{
    TextStore text;
    std::size_t offset = 0;
    std::size_t length = 0;
};
std::optional<TextRange> TextRangeOf(const QMimeData *data);

// The bytes that what the clipboard or a drop holds stands for in the editing area.
std::string BytesFromMimeData(const QMimeData &data);
