// SPDX-License-Identifier: MIT
#pragma once

class QMimeData;

// Other X clients reading what the editor offers (the clipboard, the primary selection or
// a drag) when it is larger than one request to the X server can carry. Qt's drag code
// would send it in one request, which the server refuses by ending the connection, and
// its clipboard code sends it from one converted copy of the whole text. Such requests
// are answered here instead, by the ICCCM's incremental transfer (INCR), made a piece at
// a time from the text itself; everything else stays with Qt.
namespace X11Selection {

// Starts answering on Qt's X11 connection, once for the application; elsewhere nothing.
void Install();

// The data of the drag about to start, made by MimeDataFromText: asked for through the
// drag's selection while Qt keeps it.
void OfferDrag(const QMimeData *data);

} // namespace X11Selection
