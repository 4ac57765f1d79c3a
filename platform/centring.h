// SPDX-License-Identifier: MIT
#pragma once

#include <QShowEvent>
#include <QWidget>

// Puts a window's frame, title bar included, at the centre of its screen's work area.
// Called on every showing, it places the window the same way each time: the frame is
// taken from a visible window of ours (the window manager frames them all alike), since
// a window about to be shown knows its own frame only from an earlier showing, if at all.
void CentreOnScreen(QWidget &window);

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
