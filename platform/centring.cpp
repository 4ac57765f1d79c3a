// SPDX-License-Identifier: MIT
#include "centring.h"

#include "xcbsupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Centres a window by its outer size, frame included, on its screen's available area. The two
// entry points differ in where the frame comes from: CentreOnScreen prefers the margins of another
// visible top-level window, while SetFrameSizeAndCentre works from the window's own, under X11 by
// messaging the window manager over a separate connection and polling for the result. Both end in
// centre(), which reads the window's current size, so any resize has to come first.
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

void centre(QWidget &window, const QMargins &frame)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QSize outer = window.size().grownBy(frame);
    const QRect area = screen->availableGeometry();
    const QPoint frameTopLeft = area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                                        (area.height() - outer.height()) / 2);
    // setGeometry places the area inside the frame, so the left and top margins are added to the
    // frame's corner. For an 800x600 window with margins 4, 30, 4, 4 in a 1920x1040 area at the
    // origin, outer is 808x634, the frame starts at 556,203 and the window at 560,233.
    window.setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), window.size()));
}

// Lets unique_ptr close the connection on every return; xcb_connect hands back an object that
// needs disconnecting even when connecting failed.
struct Disconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Waits for the reply, which is null on an error. length counts 32-bit units, so 1 is enough for a
// window id and 4 for the four extents.
XcbReply<xcb_get_property_reply_t> property(xcb_connection_t *connection,
                                            xcb_window_t window,
                                            xcb_atom_t name,
                                            xcb_atom_t type,
                                            uint32_t length)
{
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
}

// The frame an X11 window manager is going to give the window, asked for before the window
// is mapped (_NET_REQUEST_FRAME_EXTENTS): none without a window manager, nothing known when
// it does not answer within a moment.
std::optional<QMargins> x11FrameToCome(xcb_window_t window)
{
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return std::nullopt;
    const xcb_window_t root = screens.data->root;
    xcb_connection_t *c = connection.get();
    const auto supportingCheck =
        property(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (!supportingCheck || xcb_get_property_value_length(supportingCheck.get()) == 0)
        return QMargins(); // no window manager: the window is its own frame
    const xcb_atom_t asking = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = property(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported || supported->format != 32)
        return std::nullopt;
    const auto *names = static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
    if (std::find(names, names + supported->value_len, asking) == names + supported->value_len)
        return std::nullopt; // a window manager that would not answer
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = asking;
    // The event names the window but goes to the root with these masks, since the window manager
    // is the client listening there.
    xcb_send_event(c,
                   0,
                   root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(c);
    // The property is there only once the window manager has written it, so it is polled up to 250
    // times with 2 ms between: without an answer the calling thread is blocked for at least half a
    // second.
    for (int attempt = 0; attempt < 250; ++attempt) {
        const auto reply = property(c, window, extents, XCB_ATOM_CARDINAL, 4);
        if (reply && reply->format == 32 && reply->value_len == 4) {
            const auto *e = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
            // QMargins takes left, top, right, bottom, hence the swapped middle indices.
            return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3])); // left right top bottom
        }
        QThread::msleep(2);
    }
    return std::nullopt;
}

} // namespace

void CentreOnScreen(QWidget &window)
{
    centre(window, frameOf(window));
}

void SetFrameSizeAndCentre(QWidget &window, const QSize &outer)
{
    const WId id = window.winId(); // made now, shown later
    std::optional<QMargins> frame;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        frame = x11FrameToCome(xcb_window_t(id));
    else if (window.windowHandle() != nullptr)
        frame = window.windowHandle()->frameMargins();
    // The frame's extents are device pixels, the window's size is not.
    const qreal ratio = window.devicePixelRatioF();
    // An unanswered request counts as no frame, so the window then gets the whole outer size.
    const QMargins known = frame.value_or(QMargins());
    // With a ratio of 2 and margins of 4, 60, 4, 4 device pixels, the frame takes 4x32, so an
    // outer size of 800x600 leaves 796x568 for the window.
    const QSize frameSize(qRound((known.left() + known.right()) / ratio),
                          qRound((known.top() + known.bottom()) / ratio));
    window.resize(outer - frameSize);
    const QMargins scaled(qRound(known.left() / ratio),
                          qRound(known.top() / ratio),
                          qRound(known.right() / ratio),
                          qRound(known.bottom() / ratio));
    centre(window, scaled);
}
