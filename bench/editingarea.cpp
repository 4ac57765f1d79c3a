// SPDX-License-Identifier: MIT
#include "editingarea.h"

#include <QApplication>
#include <QWidget>

QString shownText(std::string_view bytes)
{
    QString shown;
    shown.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Drops only a CR with an LF right after it: "a\r\nb" gives "a\nb", while a lone or final
        // CR stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        shown.append(QLatin1Char(bytes[i]));
    }
    return shown;
}

void paint(QWidget *widget)
{
    // Runs first, so that repaint() draws what pending events have changed.
    QApplication::processEvents();
    widget->repaint();
}
