// SPDX-License-Identifier: MIT
#include "centring.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWindow>

namespace {

// Takes the first non-empty frame among the other visible top-level windows, and falls back on the
// window's own, or on no margins when it has no native window yet.
QMargins frameOf(const QWidget &window)
{
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || other->windowHandle() == nullptr)
            continue;
        const QMargins frame = other->windowHandle()->frameMargins();
        if (!frame.isNull())
            return frame;
    }
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

} // namespace

void CentreOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QMargins frame = frameOf(window);
    const QSize outer = window.size().grownBy(frame);
    const QRect area = screen->availableGeometry();
    const QPoint frameTopLeft = area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                                        (area.height() - outer.height()) / 2);
    // setGeometry places the area inside the frame, so the left and top margins are added back. A
    // 400x300 window with margins 5, 30, 5, 5 (left, top, right, bottom) in a 1920x1040 area at
    // (0, 0) has its frame at (755, 352) and its contents at (760, 382).
    window.setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), window.size()));
}
