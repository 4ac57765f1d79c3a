#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A GTK 3 program pasting, run by wayland.sh: shows a window (on Wayland a client is offered
# the clipboard only while it has the keyboard), asks for the clipboard's text as GTK asks
# for it, and writes it to stdout as UTF-8. Ends with status 1 if no text came in time.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

result = {"status": 1}


def paste(*_):
    if result.get("asked"):
        return False
    result["asked"] = True
    text = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()
    if text is not None:
        sys.stdout.buffer.write(text.encode("utf-8"))
        result["status"] = 0
    Gtk.main_quit()
    return False


def give_up():
    print("FAIL: the window never had the keyboard", file=sys.stderr)
    Gtk.main_quit()
    return False


window = Gtk.Window(title="gtkpaste")
window.connect("focus-in-event", lambda *_: GLib.idle_add(paste) and False)
window.show_all()
GLib.timeout_add_seconds(10, give_up)
Gtk.main()
sys.exit(result["status"])
