// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <memory>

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
