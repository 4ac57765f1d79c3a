// SPDX-License-Identifier: MIT
#include "font.h"

#include <QApplication>

// Picks the base font by exact, case-sensitive family name, then overrides size and weight on that
// copy alone.
QFont DesignFont(const QString &family, int pixelHeight, bool bold)
{
    QFont font = family == QLatin1String("System") || family == QLatin1String("MS Sans Serif")
                     ? QApplication::font()
                     : QFont(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}
