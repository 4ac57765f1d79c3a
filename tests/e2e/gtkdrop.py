#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A GTK 3 window that takes dropped text as GTK asks for it, run by largetext.sh: a drop
# writes the length of the bytes received and their SHA-256, "LENGTH HEX", to the file
# named by its argument (whole, by a rename, for the journey that polls it).
import hashlib
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

out = sys.argv[1]


def received(_widget, _context, _x, _y, selection, _info, _time):
    data = selection.get_data() or b""
    with open(out + ".part", "w") as f:
        f.write(f"{len(data)} {hashlib.sha256(data).hexdigest()}\n")
    os.replace(out + ".part", out)


window = Gtk.Window(title="gtkdrop")
window.set_default_size(300, 300)
area = Gtk.Label(label="drop here")
area.drag_dest_set(Gtk.DestDefaults.ALL, [], Gdk.DragAction.COPY)
area.drag_dest_add_text_targets()
area.connect("drag-data-received", received)
window.add(area)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
