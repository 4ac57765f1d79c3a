/* SPDX-License-Identifier: MIT */
/* What the test's own X clients share: atoms by name, and events waited for with a deadline. */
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
