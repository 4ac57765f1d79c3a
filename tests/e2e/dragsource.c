/* SPDX-License-Identifier: MIT */
/*
 * Another program dragging text onto a window and dropping it there, by the XDND protocol
 * (version 5): enters, moves to the window's middle, waits for the window to accept, drops,
 * then answers the window's requests for the data (TARGETS, and UTF8_STRING with the bytes
 * of FILE, in one property written a mebibyte at a time), or with --silent never answers
 * them. Prints whether the window said it took the drop, and the milliseconds from the drop
 * to the window's XdndFinished:
 *
 *   dragsource WINDOW FILE|--silent  ->  "ACCEPTED MS"
 */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

#include "xclient.h"

/* With an empty event mask the server delivers the message to the client that created the window,
   whatever events that client has selected. The flush sends it at once, since the caller goes on
   to wait for the reply. */
static void sendMessage(xcb_connection_t *c, xcb_window_t to, xcb_atom_t type, const uint32_t data[5])
{
    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    memcpy(message.data.data32, data, 5 * sizeof(uint32_t));
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, (const char *)&message);
    xcb_flush(c);
}

/* The size comes from seeking to the end. The one byte more in the allocation keeps an empty file
   from asking malloc for nothing, which may give NULL and look like a failed read. The caller owns
   the buffer. */
static char *readFile(const char *path, size_t *size)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    *size = (size_t)ftell(file);
    fseek(file, 0, SEEK_SET);
    char *bytes = malloc(*size + 1);
    if (bytes && fread(bytes, 1, *size, file) != *size) {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    return bytes;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: dragsource WINDOW FILE|--silent\n");
        return 2;
    }
    const xcb_window_t target = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const int silent = strcmp(argv[2], "--silent") == 0;
    size_t size = 0;
    char *text = silent ? NULL : readFile(argv[2], &size);
    if (!silent && !text) {
        fprintf(stderr, "dragsource: cannot read %s\n", argv[2]);
        return 2;
    }
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 2;
    const xcb_atom_t enter = atom(c, "XdndEnter"), position = atom(c, "XdndPosition"),
                     status = atom(c, "XdndStatus"), drop = atom(c, "XdndDrop"),
                     finished = atom(c, "XdndFinished"), copy = atom(c, "XdndActionCopy"),
                     selection = atom(c, "XdndSelection"), targets = atom(c, "TARGETS"),
                     utf8 = atom(c, "UTF8_STRING"), plain = atom(c, "text/plain"),
                     plainUtf8 = atom(c, "text/plain;charset=utf-8");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t source = xcb_generate_id(c);
    /* Never mapped: it only stands for the source in the messages and owns the selection. Client
       messages and selection requests reach it without an event mask. */
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, NULL);
    /* Taken before the window hears of the drag, so that a request for the data at any later step
       finds its owner. */
    xcb_set_selection_owner(c, source, selection, XCB_CURRENT_TIME);

    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, target), NULL);
    if (!geometry)
        return 2;
    xcb_translate_coordinates_reply_t *point = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, target, root, (int16_t)(geometry->width / 2),
                                     (int16_t)(geometry->height / 2)),
        NULL);
    if (!point)
        return 2;
    /* XDND takes the point in root coordinates, x in the high half and y in the low: 300, 200
       becomes 0x012C00C8. The cast to 16 bits keeps a negative y from spreading its sign over x:
       -1 is 0xFFFF there. */
    const uint32_t at = ((uint32_t)(uint16_t)point->dst_x << 16) | (uint16_t)point->dst_y;
    free(point);
    free(geometry);

    /* The top byte of the second word is the protocol version; its lowest bit, left clear, says
       that the three types here are the whole list. */
    const uint32_t entering[5] = {source, 5u << 24, utf8, plainUtf8, plain};
    sendMessage(c, target, enter, entering);
    const uint32_t moving[5] = {source, 0, at, XCB_CURRENT_TIME, copy};
    sendMessage(c, target, position, moving);
    int accepted = 0;
    const double until = now_ms() + 10000;
    /* A status that declines does not end the wait, as a later one may still accept. The flag is
       tested before the next event is fetched, so none is taken and left unfreed. */
    for (xcb_generic_event_t *event; !accepted && (event = nextEvent(c, until)); free(event)) {
        const xcb_client_message_event_t *message = (const xcb_client_message_event_t *)event;
        /* The mask takes off the bit that marks events sent by another client, which these
           messages carry. */
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->type == status)
            accepted = message->data.data32[1] & 1;
    }
    if (!accepted) {
        printf("refused 0\n");
        return 1;
    }
    const uint32_t dropping[5] = {source, 0, XCB_CURRENT_TIME, 0, 0};
    sendMessage(c, target, drop, dropping);
    const double dropped = now_ms();
    const double limit = dropped + 30000;
    for (xcb_generic_event_t *event; (event = nextEvent(c, limit)); free(event)) {
        const int type = event->response_type & 0x7F;
        const xcb_client_message_event_t *message = (const xcb_client_message_event_t *)event;
        if (type == XCB_CLIENT_MESSAGE && message->type == finished) {
            /* The exit status is 0 once the window has finished, even if it reports that it did
               not take the drop; only the printed flag tells. */
            printf("%u %.0f\n", message->data.data32[1] & 1, now_ms() - dropped);
            return 0;
        }
        /* A silent source still reads the requests and drops them, so the wait for the window's
           finish goes on. */
        if (type != XCB_SELECTION_REQUEST || silent)
            continue;
        const xcb_selection_request_event_t *request = (const xcb_selection_request_event_t *)event;
        xcb_atom_t property = request->property;
        if (request->target == targets) {
            const xcb_atom_t list[] = {targets, utf8};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                XCB_ATOM_ATOM, 32, 2, list);
        } else if (request->target == utf8) {
            const size_t piece = 1 << 20;
            /* Replacing first clears what the property held, then the rest is appended: 2.5 MiB
               goes as 1, 1 and 0.5. The test for zero lets an empty file through once, so that the
               property exists with no bytes. */
            for (size_t done = 0; done == 0 || done < size; done += piece) {
                const size_t length = size - done < piece ? size - done : piece;
                xcb_change_property(c, done == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND,
                                    request->requestor, request->property, utf8, 8,
                                    (uint32_t)length, text + done);
                if (size == 0)
                    break;
            }
        } else {
            /* No property in the answer is ICCCM's refusal; the plain text types named on entering
               end here too. */
            property = XCB_NONE;
        }
        /* Sent after the last piece, because the requestor may read the property as soon as it is
           told. */
        answer(c, request, property);
    }
    printf("unfinished 0\n");
    return 1;
}
