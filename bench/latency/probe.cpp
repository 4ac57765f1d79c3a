// SPDX-License-Identifier: MIT
// Times keys as a typist meets them: an XTest key press into a window, then the time until
// the first pixel of the window changes, seen through shared-memory images of it.
//
//   probe WINDOW KEYSYM COUNT [IDLE]   prints one latency a line, in milliseconds
//   probe WINDOW KEYSYM 0              presses the key once, untimed
//
// Before each timed key the window is left alone until it is still, so that a key's
// picture is not mistaken for the one before; a warm-up key first restarts a caret's blink.
// With IDLE (milliseconds), each key comes after that long untouched: the first key after
// a pause. A caret blinks meanwhile, so the key is pressed just after a blink has shown,
// when the next one is half a blink period away.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void pause_ms(double ms)
{
    struct timespec t = {(time_t)(ms / 1e3), (long)((ms - (double)(long)(ms / 1e3) * 1e3) * 1e6)};
    nanosleep(&t, NULL);
}

struct picture
{
    XImage *image;
    XShmSegmentInfo shm;
    size_t bytes;
};

static int make_picture(Display *display, Window window, struct picture *p)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 0;
    p->image = XShmCreateImage(display,
                               attributes.visual,
                               (unsigned)attributes.depth,
                               ZPixmap,
                               NULL,
                               &p->shm,
                               (unsigned)attributes.width,
                               (unsigned)attributes.height);
    if (p->image == NULL)
        return 0;
    p->bytes = (size_t)p->image->bytes_per_line * (size_t)p->image->height;
    p->shm.shmid = shmget(IPC_PRIVATE, p->bytes, IPC_CREAT | 0600);
    if (p->shm.shmid < 0)
        return 0;
    p->shm.shmaddr = p->image->data = static_cast<char *>(shmat(p->shm.shmid, nullptr, 0));
    p->shm.readOnly = False;
    XShmAttach(display, &p->shm);
    XSync(display, False);
    shmctl(p->shm.shmid, IPC_RMID, NULL); // gone once both sides detach
    return 1;
}

static void grab(Display *display, Window window, struct picture *p)
{
    XShmGetImage(display, window, p->image, 0, 0, AllPlanes);
}

// Waits until two grabs quietMs apart are the same; the last grab stays in still.
static void wait_still(
    Display *display, Window window, struct picture *still, struct picture *scratch, double quietMs)
{
    grab(display, window, still);
    for (int round = 0; round < 200; ++round) {
        pause_ms(quietMs);
        grab(display, window, scratch);
        if (memcmp(still->image->data, scratch->image->data, still->bytes) == 0)
            return;
        memcpy(still->image->data, scratch->image->data, still->bytes);
    }
}

static void press(Display *display, KeyCode code)
{
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
}

static void release(Display *display, KeyCode code)
{
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: probe WINDOW KEYSYM COUNT [IDLE]\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    int ignored;
    if (display == NULL || !XShmQueryExtension(display) ||
        !XTestQueryExtension(display, &ignored, &ignored, &ignored, &ignored)) {
        fprintf(stderr, "probe: needs an X display with the MIT-SHM and XTEST extensions\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const KeySym sym = XStringToKeysym(argv[2]);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    const int count = atoi(argv[3]);
    const double idle = argc == 5 ? atof(argv[4]) : 0;
    if (code == 0) {
        fprintf(stderr, "probe: no key for %s\n", argv[2]);
        return 1;
    }
    if (count == 0) {
        press(display, code);
        release(display, code);
        XSync(display, False);
        return 0;
    }
    struct picture still, seen;
    if (!make_picture(display, window, &still) || !make_picture(display, window, &seen)) {
        fprintf(stderr, "probe: cannot picture window %s\n", argv[1]);
        return 1;
    }
    // The warm-up, untimed: a caret's blink starts again with it. Until it shows, the
    // window does not have the keyboard yet.
    wait_still(display, window, &still, &seen, 30);
    press(display, code);
    release(display, code);
    const double warmUp = now();
    for (;;) {
        pause_ms(1);
        grab(display, window, &seen);
        if (memcmp(still.image->data, seen.image->data, still.bytes) != 0)
            break;
        if (now() - warmUp > 5000) {
            fprintf(stderr, "probe: the warm-up key changed nothing within 5 s\n");
            return 1;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (idle > 0) {
            pause_ms(idle);
            // The next blink, at most a period (of 500 ms or so) away; none without a caret.
            grab(display, window, &still);
            const double since = now();
            while (now() - since < 700) {
                pause_ms(2);
                grab(display, window, &seen);
                if (memcmp(still.image->data, seen.image->data, still.bytes) != 0)
                    break;
            }
        }
        wait_still(display, window, &still, &seen, 30);
        const double start = now();
        press(display, code);
        double latency = -1;
        while (now() - start < 2000) {
            pause_ms(0.05); // leaves the server to the client that answers the key
            grab(display, window, &seen);
            if (memcmp(still.image->data, seen.image->data, still.bytes) != 0) {
                latency = now() - start;
                break;
            }
        }
        release(display, code);
        if (latency < 0) {
            fprintf(stderr, "probe: key %d changed nothing within 2 s\n", i + 1);
            return 1;
        }
        printf("%.3f\n", latency);
        fflush(stdout);
    }
    return 0;
}
