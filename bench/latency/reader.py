#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A screen reader's ears for the latency probe: listens on the accessibility bus for what a
# reader hears while someone types (text changes, caret moves, selection and state
# changes, focus), so that the program's bridge sends them as it would to Orca. Prints
# "listening" once registered; runs until killed.
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

heard = 0


def hear(event):
    global heard
    heard += 1


listener = Atspi.EventListener.new(hear)
for kind in (
    "object:text-changed",
    "object:text-caret-moved",
    "object:text-selection-changed",
    "object:state-changed",
    "object:property-change",
    "object:children-changed",
    "focus:",
    "window:",
):
    listener.register(kind)
print("listening", flush=True)
Atspi.event_main()
