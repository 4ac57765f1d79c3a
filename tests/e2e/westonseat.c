// SPDX-License-Identifier: MIT
// A weston module for the Wayland journey: weston's headless backend has no input devices, so
// no seat, so no keyboard focus and no clipboard. This adds a seat with a keyboard, presses
// the keys written to the FIFO named by $E2E_SEAT_KEYS ("+29 +47 -47 -29": press and release
// evdev key codes; "views" writes the shown windows, "pid label" each, to $E2E_SEAT_VIEWS;
// "close" asks the window with the keyboard to close, as a desktop's Alt+F4 does on Wayland),
// and appends "pid label" to $E2E_SEAT_FOCUS on every keyboard focus change, so that the
// journey knows which window has the keyboard before it types.
#include <errno.h>
#include <fcntl.h>
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-server.h>

// Exported by libweston but declared only in its private backend header.
void weston_seat_init(struct weston_seat *seat,
                      struct weston_compositor *ec,
                      const char *seat_name);
void weston_seat_release(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void notify_key(struct weston_seat *seat,
                const struct timespec *time,
                uint32_t key,
                enum wl_keyboard_key_state state,
                enum weston_key_state_update update_state);

struct e2e_seat
{
    struct weston_seat seat;
    struct wl_listener focus;
    struct wl_listener destroy;
    struct wl_event_source *source;
    int fifo;
    FILE *focus_log;
    const char *views_path;
    char line[4096];
    size_t used;
};

static void describe(FILE *out, struct weston_surface *surface);

static void log_focus(struct wl_listener *listener, void *data)
{
    struct e2e_seat *e2e = wl_container_of(listener, e2e, focus);
    const struct weston_keyboard *keyboard = data;
    describe(e2e->focus_log, keyboard->focus);
    fflush(e2e->focus_log);
}

// "pid label" of a surface, or "0 " for none.
static void describe(FILE *out, struct weston_surface *surface)
{
    pid_t pid = 0;
    char label[256] = "";
    if (surface && surface->resource) {
        wl_client_get_credentials(wl_resource_get_client(surface->resource), &pid, NULL, NULL);
        if (surface->get_label)
            surface->get_label(surface, label, sizeof label);
        // Weston labels top-level windows only; a menu is named by its role.
        if (!label[0] && weston_surface_get_role(surface))
            snprintf(label, sizeof label, "%s", weston_surface_get_role(surface));
    }
    fprintf(out, "%d %s\n", (int)pid, label);
}

// Writes the surfaces weston last drew, top first, to $E2E_SEAT_VIEWS, replacing it whole.
static void list_views(struct e2e_seat *e2e)
{
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.new", e2e->views_path);
    FILE *out = fopen(temporary, "we");
    if (!out)
        return;
    struct weston_view *view;
    wl_list_for_each(view, &e2e->seat.compositor->view_list, link)
    {
        if (weston_view_is_mapped(view))
            describe(out, view->surface);
    }
    if (fclose(out) == 0)
        rename(temporary, e2e->views_path);
}

static void close_focus(struct e2e_seat *e2e)
{
    struct weston_surface *focus = e2e->seat.keyboard_state->focus;
    if (focus && weston_surface_is_desktop_surface(focus))
        weston_desktop_surface_close(weston_surface_get_desktop_surface(focus));
}

static void press_line(struct e2e_seat *e2e, char *line)
{
    for (char *token = strtok(line, " "); token; token = strtok(NULL, " ")) {
        if (strcmp(token, "views") == 0)
            list_views(e2e);
        if (strcmp(token, "close") == 0)
            close_focus(e2e);
        if (token[0] != '+' && token[0] != '-')
            continue;
        struct timespec now;
        weston_compositor_get_time(&now);
        notify_key(&e2e->seat,
                   &now,
                   (uint32_t)strtoul(token + 1, NULL, 10),
                   token[0] == '+' ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
                   STATE_UPDATE_AUTOMATIC);
    }
}

static int read_keys(int fd, uint32_t mask, void *data)
{
    (void)mask;
    struct e2e_seat *e2e = data;
    for (;;) {
        const ssize_t got = read(fd, e2e->line + e2e->used, sizeof e2e->line - 1 - e2e->used);
        if (got <= 0)
            break;
        e2e->used += (size_t)got;
        char *end;
        while ((end = memchr(e2e->line, '\n', e2e->used))) {
            *end = '\0';
            press_line(e2e, e2e->line);
            e2e->used -= (size_t)(end + 1 - e2e->line);
            memmove(e2e->line, end + 1, e2e->used);
        }
        if (e2e->used == sizeof e2e->line - 1)
            e2e->used = 0; // a line too long for the journey's keys: dropped
    }
    return 0;
}

static void destroy_seat(struct wl_listener *listener, void *data)
{
    (void)data;
    struct e2e_seat *e2e = wl_container_of(listener, e2e, destroy);
    wl_event_source_remove(e2e->source);
    close(e2e->fifo);
    fclose(e2e->focus_log);
    wl_list_remove(&e2e->focus.link);
    wl_list_remove(&e2e->destroy.link);
    weston_seat_release(&e2e->seat);
    free(e2e);
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
    (void)argc;
    (void)argv;
    const char *keys = getenv("E2E_SEAT_KEYS");
    const char *focus = getenv("E2E_SEAT_FOCUS");
    const char *views = getenv("E2E_SEAT_VIEWS");
    if (!keys || !focus || !views) {
        weston_log(
            "westonseat: E2E_SEAT_KEYS, E2E_SEAT_FOCUS and E2E_SEAT_VIEWS name the key FIFO, "
            "the focus log and the list of windows\n");
        return -1;
    }
    // A module that fails ends weston's start, so a failure below gives nothing back.
    struct e2e_seat *e2e = calloc(1, sizeof *e2e);
    if (!e2e)
        return -1;
    e2e->views_path = views;
    // Read and write, so that the FIFO never reports an end when a writer closes it.
    e2e->fifo = open(keys, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    e2e->focus_log = fopen(focus, "ae");
    if (e2e->fifo < 0 || !e2e->focus_log) {
        weston_log("westonseat: %s\n", strerror(errno));
        return -1;
    }
    weston_seat_init(&e2e->seat, compositor, "e2e");
    if (weston_seat_init_keyboard(&e2e->seat, NULL) < 0) {
        weston_log("westonseat: no keyboard\n");
        return -1;
    }
    e2e->source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display),
                                       e2e->fifo,
                                       WL_EVENT_READABLE,
                                       read_keys,
                                       e2e);
    if (!e2e->source)
        return -1;
    e2e->focus.notify = log_focus;
    wl_signal_add(&e2e->seat.keyboard_state->focus_signal, &e2e->focus);
    e2e->destroy.notify = destroy_seat;
    wl_signal_add(&compositor->destroy_signal, &e2e->destroy);
    return 0;
}
