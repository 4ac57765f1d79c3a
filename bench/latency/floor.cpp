// SPDX-License-Identifier: MIT
// The probe's floor: the least an X client can do for a key, a square drawn in another
// colour at once. Prints its window's id once mapped; ends when its window is closed.
#include <X11/Xlib.h>

#include <stdio.h>

int main(void)
{
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "floor: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const unsigned long colours[2] = {BlackPixel(display, screen), WhitePixel(display, screen)};
    const Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), 0, 0, 397, 360, 0, colours[0], colours[1]);
    XStoreName(display, window, "latency floor");
    XSelectInput(display, window, KeyPressMask | ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    const GC gc = XCreateGC(display, window, 0, NULL);
    int shade = 1; // the window starts white: the first key draws black
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            printf("0x%lx\n", window);
            fflush(stdout);
        } else if (event.type == KeyPress) {
            shade ^= 1;
            XSetForeground(display, gc, colours[shade]);
            XFillRectangle(display, window, gc, 20, 20, 8, 16);
            XFlush(display);
        } else if (event.type == DestroyNotify) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
