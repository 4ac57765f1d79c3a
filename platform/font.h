// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>

// A font together with the colour its text is drawn in, as the font dialog chooses it.
struct TFont
{
    QFont font;
    QColor color = Qt::black;

    bool operator==(const TFont &) const = default;
};

// A font of the given family at a character height in pixels. "System" and
// "MS Sans Serif" stand for the desktop's own user-interface font.
QFont DesignFont(const QString &family, int pixelHeight, bool bold = false);
