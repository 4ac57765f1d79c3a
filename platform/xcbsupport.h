// SPDX-License-Identifier: MIT
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

// What the X11 code needs of xcb beyond its C calls: replies and events owned (xcb hands
// them out to be freed), atoms asked for all at once, in one round trip, and windows to
// receive a selection in.

struct XcbFree
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

// The atoms of names, in their order; XCB_NONE for one the server did not give.
template<std::size_t N>
std::array<xcb_atom_t, N> InternAtoms(xcb_connection_t *connection,
                                      const std::array<std::string_view, N> &names)
{
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(names[i].size()), names[i].data());
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        const XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    }
    return atoms;
}

// A window of this client's own, never shown, for another client to answer a selection
// request to; events names what it hears (the pieces of a large answer come as property
// changes).
inline xcb_window_t
CreateRequestor(xcb_connection_t *connection, xcb_window_t root, uint32_t events = 0)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection,
                      XCB_COPY_FROM_PARENT,
                      window,
                      root,
                      0,
                      0,
                      1,
                      1,
                      0,
                      XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT,
                      events != 0 ? uint32_t(XCB_CW_EVENT_MASK) : 0u,
                      events != 0 ? &events : nullptr);
    return window;
}

// Destroys a requestor made by CreateRequestor, if there is one: the owner's answers to it
// go nowhere from then on.
inline void DestroyRequestor(xcb_connection_t *connection, xcb_window_t &window)
{
    if (window == XCB_NONE)
        return;
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    window = XCB_NONE;
}
