#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A screen reader's side of the AT-SPI conversation with the editor, run by screenreader.sh:
# finds the editing area of the process given, reads its text, caret and selection, and asks
# every boundary type at the start, the middle and the end, each within a time bound, and
# hears the events of typing, Backspace, Undo, Redo, a caret move, selections, a paste and
# an insert of its own into a selection. Two more modes serve the journey's page steps:
# `hear PID LOG` writes every text event of the process to LOG, a line each, and
# `tabs PID` prints the index of the one page tab that says it is selected.
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

BOUND = 2.0  # seconds for any one answer; Qt's generic answer never came at the end

# The calls Orca makes (the boundary ones); libatspi calls them deprecated in favour of
# get_string_at_offset, which Qt 6.4's bridge does not serve.
warnings.simplefilter("ignore", DeprecationWarning)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def application(pid):
    deadline = time.time() + 20
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.2)
    fail("process %d is not on the accessibility bus" % pid)


def editing_area(pid):
    deadline = time.time() + 20
    while time.time() < deadline:
        found = find_text(application(pid), 0)
        if found is not None:
            return found
        time.sleep(0.2)
    fail("no editable text in process %d on the accessibility bus" % pid)


def find_text(node, depth):
    if node is None or depth > 12:
        return None
    states = node.get_state_set()
    if states.contains(Atspi.StateType.EDITABLE) and states.contains(Atspi.StateType.MULTI_LINE):
        return node
    for i in range(node.get_child_count()):
        found = find_text(node.get_child_at_index(i), depth + 1)
        if found is not None:
            return found
    return None


def timed(what, call, *args):
    started = time.monotonic()
    try:
        result = call(*args)
    except GLib.Error as error:
        fail("%s: %s after %.1f s" % (what, error.message, time.monotonic() - started))
    elapsed = time.monotonic() - started
    if elapsed > BOUND:
        fail("%s took %.1f s" % (what, elapsed))
    return result


def check_range(what, answer, full):
    start, end = answer.start_offset, answer.end_offset
    if not (0 <= start <= end <= len(full)) or answer.content != full[start:end]:
        fail("%s answered %d..%d %r, the text there is %r"
             % (what, start, end, answer.content, full[max(0, start):max(0, end)]))


def main():
    pid = int(sys.argv[1])
    expected = sys.argv[2]
    Atspi.set_timeout(int(BOUND * 1000), int(BOUND * 1000))
    area = editing_area(pid)
    count = timed("character count", Atspi.Text.get_character_count, area)
    full = timed("the text", Atspi.Text.get_text, area, 0, count)
    if full != expected:
        fail("the text read is %r, typed %r" % (full, expected))
    caret = timed("the caret", Atspi.Text.get_caret_offset, area)
    if caret != count:
        fail("the caret is at %d, typing left it at %d" % (caret, count))
    boundaries = [Atspi.TextBoundaryType.CHAR,
                  Atspi.TextBoundaryType.WORD_START, Atspi.TextBoundaryType.WORD_END,
                  Atspi.TextBoundaryType.SENTENCE_START, Atspi.TextBoundaryType.SENTENCE_END,
                  Atspi.TextBoundaryType.LINE_START, Atspi.TextBoundaryType.LINE_END]
    for offset in (0, count // 2, count):
        for boundary in boundaries:
            for name, call in (("at", Atspi.Text.get_text_at_offset),
                               ("before", Atspi.Text.get_text_before_offset),
                               ("after", Atspi.Text.get_text_after_offset)):
                what = "text %s offset %d, %s" % (name, offset, boundary.value_nick)
                check_range(what, timed(what, call, area, offset, boundary), full)
    # What readers are told as the user types, deletes, undoes and selects.
    heard = []

    def hear(event):
        heard.append(event.type)

    listener = Atspi.EventListener.new(hear)
    for kind in ("object:text-changed:insert", "object:text-changed:delete",
                 "object:text-caret-moved", "object:text-selection-changed"):
        listener.register(kind)
    def press(keys, expected):
        del heard[:]
        subprocess.run(["xdotool", "key"] + keys.split(), check=True)
        deadline = time.time() + BOUND
        while time.time() < deadline and not any(e.startswith(expected) for e in heard):
            GLib.MainContext.default().iteration(False)
            time.sleep(0.01)
        if not any(e.startswith(expected) for e in heard):
            fail("after %s no %s event, only %s" % (keys, expected, heard))

    for keys, expected in (("x", "object:text-changed:insert"),
                           ("BackSpace", "object:text-changed:delete"),
                           ("ctrl+z", "object:text-changed:insert"),
                           ("ctrl+shift+z", "object:text-changed:delete"),
                           ("ctrl+z", "object:text-changed:insert"),
                           ("Left", "object:text-caret-moved"),
                           ("shift+Left", "object:text-selection-changed"),
                           ("ctrl+a", "object:text-selection-changed")):
        press(keys, expected)
    subprocess.run(["xdotool", "key", "Right", "End"], check=True)
    count = timed("character count", Atspi.Text.get_character_count, area)  # the x is back
    # A paste is told as an insert, and the text read afterwards holds it.
    before = timed("the text", Atspi.Text.get_text, area, 0, count)
    subprocess.run(["xdotool", "key", "ctrl+a", "ctrl+c", "End"], check=True)
    time.sleep(0.3)  # the copy reaches the clipboard before the paste asks for it
    press("ctrl+v", "object:text-changed:insert")
    after = timed("the text", Atspi.Text.get_text, area, 0,
                  timed("character count", Atspi.Text.get_character_count, area))
    if after != before + before:
        fail("after a paste of the whole text the text is %r" % after)
    press("ctrl+z", "object:text-changed:delete")
    # A reader's own insert keeps the user's selection, moved along with its text.
    if not timed("set the selection", Atspi.Text.set_selection, area, 0, 1, 4):
        fail("the selection could not be set")
    press_inserted = Atspi.EditableText.insert_text(area, 0, "Q", 1)
    if not press_inserted:
        fail("the reader's insert was refused")
    deadline = time.time() + BOUND
    while time.time() < deadline:
        selection = timed("the selection", Atspi.Text.get_selection, area, 0)
        if (selection.start_offset, selection.end_offset) == (2, 5):
            break
        time.sleep(0.05)
    else:
        fail("after a reader's insert before it the selection is %d..%d, not 2..5"
             % (selection.start_offset, selection.end_offset))
    if timed("the text", Atspi.Text.get_text, area, 0, 1) != "Q":
        fail("the reader's insert is not at the start")
    Atspi.EditableText.delete_text(area, 0, 1)
    subprocess.run(["xdotool", "key", "End"], check=True)
    # The editor still answers, and sees a selection made with the keyboard.
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    deadline = time.time() + 5
    while time.time() < deadline:
        selection = timed("the selection", Atspi.Text.get_selection, area, 0)
        if (selection.start_offset, selection.end_offset) == (0, count):
            break
        time.sleep(0.1)
    else:
        fail("after Ctrl+A the selection is %d..%d, not 0..%d"
             % (selection.start_offset, selection.end_offset, count))
    print("every answer in time: %d questions" % (3 * len(boundaries) * 3))


def page_tabs(node, depth, found):
    if node is None or depth > 12:
        return found
    if node.get_role() == Atspi.Role.PAGE_TAB:
        found.append(node)
    for i in range(node.get_child_count()):
        page_tabs(node.get_child_at_index(i), depth + 1, found)
    return found


def tabs(pid):
    selected = [i for i, tab in enumerate(page_tabs(application(pid), 0, []))
                if tab.get_state_set().contains(Atspi.StateType.SELECTED)]
    print(" ".join(str(i) for i in selected))


def hear(pid, log):
    editing_area(pid)  # the bridge has the process's objects before the first event

    def heard(event):
        try:
            source = event.source.get_process_id() if event.source is not None else -1
        except GLib.Error as error:
            source = str(error)
        with open(log, "a") as out:
            out.write("%s %d %d %s\n" % (event.type, event.detail1, event.detail2, source))

    listener = Atspi.EventListener.new(heard)
    for kind in ("object:text-changed:insert", "object:text-changed:delete"):
        listener.register(kind)
    with open(log, "a") as out:
        out.write("ready\n")
    Atspi.event_main()


if sys.argv[1] == "tabs":
    tabs(int(sys.argv[2]))
elif sys.argv[1] == "hear":
    hear(int(sys.argv[2]), sys.argv[3])
else:
    main()
