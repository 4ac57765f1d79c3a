/* SPDX-License-Identifier: MIT */
/* What the test's own X clients share: atoms by name, events waited for with a deadline,
 * and the answer to a selection request. */
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static inline xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    free(reply);
    return value;
}

/* Milliseconds on the monotonic clock. */
static inline double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* The next event before until (now_ms's clock), or NULL. */
static inline xcb_generic_event_t *nextEvent(xcb_connection_t *c, double until)
{
    for (;;) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (event || xcb_connection_has_error(c))
            return event;
        const double left = until - now_ms();
        if (left <= 0)
            return NULL;
        struct pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, (int)left + 1);
    }
}

/* Tells the requestor of a selection that its answer is in property (XCB_NONE: refused). */
static inline void answer(xcb_connection_t *c, const xcb_selection_request_event_t *request,
                   xcb_atom_t property)
{
    xcb_selection_notify_event_t notify;
    memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, (const char *)&notify);
    xcb_flush(c);
}
