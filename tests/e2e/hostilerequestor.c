/* SPDX-License-Identifier: MIT */
/*
 * A hostile X client: asks the owner of a selection to convert it into a property of a
 * window that is not the client's own but the owner's, then drives the incremental
 * transfer that follows as a requestor would, deleting each piece once it has read it.
 * Prints the window's event masks of all clients together before and after, and the
 * bytes it read. Or, with --stall, asks for the selection from N windows of its own and
 * never reads a byte, and prints how many requests the owner answered and how many it
 * refused within ten seconds:
 *
 *   hostilerequestor WINDOW SELECTION [TARGET]  ->  "BEFORE AFTER BYTES TYPE"
 *
 * TARGET is UTF8_STRING unless named; TYPE is the type the pieces came in.
 *   hostilerequestor --stall N SELECTION [TARGET]  ->   "ANSWERED REFUSED"
 *
 * With --multiple, it asks for the selection as N targets in one MULTIPLE request, each
 * UTF8_STRING into a property of its own, reads them all and prints how many pairs were
 * answered and refused, and the bytes of each answered one summed:
 *
 *   hostilerequestor --multiple N SELECTION  ->  "ANSWERED REFUSED BYTES"
 *
 * With --own, it is an owner instead: it takes the clipboard, lists TARGET as its one
 * format, answers TARGET with TEXT, and prints "asked" each time its formats are asked for,
 * until it is killed:
 *
 *   hostilerequestor --own TARGET TEXT
 *
 * With --own-incr, an owner of UTF8_STRING that answers every request for it by an
 * incremental transfer announced as one byte, of pieces of a mebibyte typed INCR, until
 * TOTAL mebibytes have gone or the requestor stops reading (printing "sent N", the
 * mebibytes of pieces sent, when the next request comes); with --own-targets, an owner
 * whose list of formats is COUNT atoms (written 16 MiB at a time), UTF8_STRING last:
 *
 *   hostilerequestor --own-incr TOTAL
 *   hostilerequestor --own-targets COUNT
 */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "xclient.h"

static uint32_t allEventMasks(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), NULL);
    const uint32_t masks = reply ? reply->all_event_masks : 0;
    free(reply);
    return masks;
}

/* Requests from count windows of its own, none of them ever read. */
static int stall(xcb_connection_t *c, int count, xcb_atom_t selection, xcb_atom_t target)
{
    const xcb_atom_t property = atom(c, "QUILLORA_STALLED");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, NULL);
        xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    int answered = 0, refused = 0;
    const double deadline = now_ms() + 10000;
    xcb_generic_event_t *event;
    while (answered + refused < count && (event = nextEvent(c, deadline)) != NULL) {
        if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
            if (((const xcb_selection_notify_event_t *)event)->property == XCB_NONE)
                ++refused;
            else
                ++answered;
        }
        free(event);
    }
    printf("%d %d\n", answered, refused);
    /* Still there, unread, while the caller looks at the owner. */
    fflush(stdout);
    sleep(5);
    return 0;
}

/* One MULTIPLE request of count pairs, every answer read to its end. */
static int multiple(xcb_connection_t *c, int count, xcb_atom_t selection)
{
    const xcb_atom_t target = atom(c, "UTF8_STRING");
    const xcb_atom_t pairsAtom = atom(c, "QUILLORA_PAIRS");
    const xcb_atom_t incr = atom(c, "INCR");
    xcb_atom_t pairs[64];
    if (count > 32)
        return 2;
    for (int i = 0; i < count; ++i) {
        char name[32];
        snprintf(name, sizeof name, "QUILLORA_PAIR_%d", i);
        pairs[2 * i] = target;
        pairs[2 * i + 1] = atom(c, name);
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pairsAtom, atom(c, "ATOM_PAIR"), 32,
                        (uint32_t)(2 * count), pairs);
    xcb_convert_selection(c, window, selection, atom(c, "MULTIPLE"), pairsAtom, XCB_CURRENT_TIME);
    xcb_flush(c);
    const double deadline = now_ms() + 30000;
    xcb_generic_event_t *event;
    int answered = 0, refused = 0, done = 0;
    int open[32] = {0};
    unsigned long long bytes = 0;
    while (done < answered + refused || answered + refused == 0) {
        if ((event = nextEvent(c, deadline)) == NULL)
            break;
        const int type = event->response_type & 0x7F;
        if (type == XCB_SELECTION_NOTIFY) {
            xcb_get_property_reply_t *reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, pairsAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), NULL);
            const xcb_atom_t *given = reply ? (const xcb_atom_t *)xcb_get_property_value(reply) : NULL;
            const int n = reply ? xcb_get_property_value_length(reply) / 8 : 0;
            for (int i = 0; i < n && i < count; ++i) {
                if (given[2 * i + 1] == XCB_NONE) {
                    ++refused;
                } else {
                    ++answered;
                    open[i] = 1;
                    /* Reading the announcement (or the whole answer) asks for what follows. */
                    xcb_get_property_reply_t *first = xcb_get_property_reply(
                        c, xcb_get_property(c, 1, window, pairs[2 * i + 1], XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), NULL);
                    if (first && first->type != incr) {
                        bytes += (unsigned long long)xcb_get_property_value_length(first);
                        open[i] = 0;
                        ++done;
                    }
                    free(first);
                }
            }
            if (n == 0)
                refused = count;
            free(reply);
            xcb_flush(c);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const xcb_property_notify_event_t *notify = (const xcb_property_notify_event_t *)event;
            for (int i = 0; i < count; ++i) {
                if (!open[i] || notify->atom != pairs[2 * i + 1] || notify->state != XCB_PROPERTY_NEW_VALUE)
                    continue;
                xcb_get_property_reply_t *piece = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, window, pairs[2 * i + 1], XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), NULL);
                const int length = piece ? xcb_get_property_value_length(piece) : 0;
                free(piece);
                xcb_flush(c);
                bytes += (unsigned long long)length;
                if (length == 0) {
                    open[i] = 0;
                    ++done;
                }
            }
        }
        free(event);
    }
    printf("%d %d %llu\n", answered, refused, bytes);
    return 0;
}

/* How an owner answers: a text of its one target, an endless incremental transfer, or a
 * list of formats of any length. */
struct Owner {
    xcb_atom_t target;
    const char *text;
    uint32_t incrMebibytes;
    uint32_t targetCount;
};

/* The incremental transfer under way: its requestor, property and the pieces sent. */
struct Incr {
    xcb_window_t requestor;
    xcb_atom_t property;
    uint32_t sent;
};

static void sendPiece(xcb_connection_t *c, struct Incr *transfer, const struct Owner *owner,
                      xcb_atom_t incr, const char *piece)
{
    const uint32_t length = transfer->sent < owner->incrMebibytes ? 1u << 20 : 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, incr,
                        8, length, piece);
    xcb_flush(c);
    ++transfer->sent;
}

static int own(xcb_connection_t *c, const struct Owner *owner)
{
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t incr = atom(c, "INCR");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, NULL);
    xcb_set_selection_owner(c, window, atom(c, "CLIPBOARD"), XCB_CURRENT_TIME);
    xcb_flush(c);
    char *piece = calloc(1, 1u << 20);
    memset(piece, 'i', 1u << 20);
    const uint32_t listPiece = (16u << 20) / 4 - 64; /* within one big request */
    xcb_atom_t *list = calloc(listPiece, sizeof(xcb_atom_t));
    for (uint32_t i = 0; i < listPiece; ++i)
        list[i] = targets;
    struct Incr transfer = {XCB_NONE, XCB_NONE, 0};
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c)) != NULL) {
        const int type = event->response_type & 0x7F;
        const xcb_property_notify_event_t *notify = (const xcb_property_notify_event_t *)event;
        if (type == XCB_PROPERTY_NOTIFY && notify->window == transfer.requestor &&
            notify->atom == transfer.property && notify->state == XCB_PROPERTY_DELETE &&
            transfer.sent <= owner->incrMebibytes)
            sendPiece(c, &transfer, owner, incr, piece);
        if (type == XCB_SELECTION_REQUEST) {
            const xcb_selection_request_event_t *request =
                (const xcb_selection_request_event_t *)event;
            xcb_atom_t property = request->property;
            if (request->target == targets && owner->targetCount > 0) {
                for (uint32_t done = 0; done < owner->targetCount - 1; done += listPiece) {
                    const uint32_t count = owner->targetCount - 1 - done < listPiece
                                               ? owner->targetCount - 1 - done
                                               : listPiece;
                    xcb_change_property(c, done == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND,
                                        request->requestor, property, XCB_ATOM_ATOM, 32, count,
                                        list);
                }
                xcb_change_property(c, XCB_PROP_MODE_APPEND, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, 1, &owner->target);
            } else if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, owner->target};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, 2, offered);
            } else if (request->target == owner->target && owner->incrMebibytes > 0) {
                /* Announced as one byte: a lower bound that says nothing. How much the
                 * transfer before took is told when the next begins. */
                if (transfer.requestor != XCB_NONE) {
                    printf("sent %u\n", transfer.sent);
                    fflush(stdout);
                }
                transfer.requestor = request->requestor;
                transfer.property = property;
                transfer.sent = 0;
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, transfer.requestor, XCB_CW_EVENT_MASK, &events);
                const uint32_t size = 1;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer.requestor, property, incr,
                                    32, 1, &size);
            } else if (request->target == owner->target) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    owner->target, 8, (uint32_t)strlen(owner->text), owner->text);
            } else {
                property = XCB_NONE;
            }
            answer(c, request, property);
            if (request->target == targets) {
                printf("asked\n");
                fflush(stdout);
            }
        }
        free(event);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--multiple") == 0) {
        xcb_connection_t *c = xcb_connect(NULL, NULL);
        if (xcb_connection_has_error(c))
            return 1;
        return multiple(c, atoi(argv[2]), atom(c, argv[3]));
    }
    if ((argc == 4 && strcmp(argv[1], "--own") == 0) ||
        (argc == 3 && strcmp(argv[1], "--own-incr") == 0) ||
        (argc == 3 && strcmp(argv[1], "--own-targets") == 0)) {
        xcb_connection_t *c = xcb_connect(NULL, NULL);
        if (xcb_connection_has_error(c))
            return 1;
        struct Owner owner = {atom(c, argc == 4 ? argv[2] : "UTF8_STRING"),
                              argc == 4 ? argv[3] : "listed last", 0, 0};
        if (strcmp(argv[1], "--own-incr") == 0)
            owner.incrMebibytes = (uint32_t)strtoul(argv[2], NULL, 10);
        if (strcmp(argv[1], "--own-targets") == 0)
            owner.targetCount = (uint32_t)strtoul(argv[2], NULL, 10);
        return own(c, &owner);
    }
    if ((argc == 4 || argc == 5) && strcmp(argv[1], "--stall") == 0) {
        xcb_connection_t *c = xcb_connect(NULL, NULL);
        if (xcb_connection_has_error(c))
            return 1;
        return stall(c, atoi(argv[2]), atom(c, argv[3]), atom(c, argc == 5 ? argv[4] : "UTF8_STRING"));
    }
    if (argc != 3 && argc != 4)
        return 2;
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_atom_t selection = atom(c, argv[2]);
    const xcb_atom_t target = atom(c, argc == 4 ? argv[3] : "UTF8_STRING");
    const xcb_atom_t property = atom(c, "QUILLORA_HOSTILE");
    const xcb_atom_t incr = atom(c, "INCR");
    const uint32_t before = allEventMasks(c, window);

    /* The client's own mask on the window is its own to set. */
    const uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &watch);
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    unsigned long long bytes = 0;
    int incremental = 0;
    xcb_atom_t pieceType = XCB_NONE;
    const double deadline = now_ms() + 20000;
    xcb_generic_event_t *event;
    while ((event = nextEvent(c, deadline)) != NULL) {
        const xcb_property_notify_event_t *notify = (const xcb_property_notify_event_t *)event;
        const int piece = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                          notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE;
        free(event);
        if (!piece)
            continue;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            NULL);
        xcb_flush(c);
        if (!reply)
            break;
        const int length = xcb_get_property_value_length(reply);
        const int announcement = reply->type == incr;
        if (!announcement && length > 0)
            pieceType = reply->type;
        free(reply);
        if (announcement) {
            incremental = 1;
            continue;
        }
        bytes += (unsigned long long)length;
        if (!incremental || length == 0)
            break;
    }

    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &none);
    const uint32_t after = allEventMasks(c, window);
    xcb_get_atom_name_reply_t *name =
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, pieceType), NULL);
    printf("%u %u %llu %.*s\n", before, after, bytes,
           name ? xcb_get_atom_name_name_length(name) : 4, name ? xcb_get_atom_name_name(name) : "NONE");
    free(name);
    xcb_disconnect(c);
    return 0;
}
