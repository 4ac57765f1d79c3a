// SPDX-License-Identifier: MIT
#pragma once

#include <QShowEvent>
#include <QSize>
#include <QWidget>

// Puts a window's frame, title bar included, at the centre of its screen's work area.
// Called on every showing, it places the window the same way each time: the frame is
// taken from a visible window of ours (the window manager frames them all alike), since
// a window about to be shown knows its own frame only from an earlier showing, if at all.
void CentreOnScreen(QWidget &window);

// Sizes a window that is not shown yet so that its frame, title bar included, is outer,
// and centres that frame on the screen: before the first showing, so that it never jumps.
// Under X11 the window manager is asked for the frame it will give; without one, the
// window is its own frame.
void SetFrameSizeAndCentre(QWidget &window, const QSize &outer);

// A dialog that centres itself each time it is shown, once its size is final.
template<class Dialog> class Centred : public Dialog
{
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent *event) override
    {
        Dialog::showEvent(event);
        if (!event->spontaneous())
            CentreOnScreen(*this);
    }
};
