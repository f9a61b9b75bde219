"""Reads the running app through the Linux screen-reader stack (AT-SPI, pyatspi), as a screen
reader does, and checks what it hears.

usage: screen_reader.py APP_PID EDITABLE_COUNT
Exits 0 when every check holds; prints each failed check otherwise.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

app_pid, editable_count = int(sys.argv[1]), int(sys.argv[2])
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def find_app(wait=30.0):
    deadline = time.time() + wait
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            try:
                if a is not None and a.get_process_id() == app_pid and a.childCount > 0:
                    return a
            except Exception:
                pass
        time.sleep(0.3)
    return None


def items(app):
    frame = app.getChildAtIndex(0)
    return frame, [frame.getChildAtIndex(i) for i in range(frame.childCount)]


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, -1)


def centre(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def editables(nodes):
    return [n for n in nodes if n.getState().contains(pyatspi.STATE_EDITABLE)]


app = find_app()
check(app is not None, "the app is on the accessibility bus with a window")
if app is None:
    sys.exit(1)
time.sleep(0.5)
frame, nodes = items(app)
check(len(nodes) > 0, f"the window lists its items ({len(nodes)})")

labels = [n for n in nodes if n.getRoleName() == "label"]
check(len(labels) > 0, f"texts are listed ({[n.name for n in labels]})")
for n in labels:
    check("Text" in n.get_interfaces() and text_of(n) == n.name, f"text {n.name!r} answers the text interface")

fields = editables(nodes)
check(len(fields) == editable_count, f"{editable_count} editable fields are listed (found {len(fields)})")
for f in fields:
    ifaces = f.get_interfaces()
    check("Text" in ifaces and "EditableText" in ifaces, f"field {f.name!r} answers text and editable text")

# Typing into the first field is read back, with its caret after the typed text.
if fields:
    target = fields[0]
    before = text_of(target)
    x, y = centre(target)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=False)
    time.sleep(0.4)
    subprocess.run(["xdotool", "type", "--delay", "40", "abc"], check=False)
    time.sleep(0.8)
    _, nodes = items(app)
    target = editables(nodes)[0]
    check(text_of(target) == before + "abc", f"typed text is read back ({text_of(target)!r})")
    check(target.queryText().caretOffset == len(before) + 3, "the caret follows the typing")
    check(target.getState().contains(pyatspi.STATE_FOCUSED), "the field being typed into says it is focused")
    check(frame.getState().contains(pyatspi.STATE_ACTIVE), "the window says it is active")

# A focus change is announced: Tab to the next field while listening.
if len(fields) > 1:
    heard = []

    def on_event(event):
        if event.detail1 == 1:
            heard.append(event.source.name if event.source is not None else None)

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused")

    def press_tab():
        subprocess.run(["xdotool", "key", "Tab"], check=False)
        return False

    GLib.timeout_add(300, press_tab)
    GLib.timeout_add(2000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    check(len(heard) > 0, f"a focus change is announced ({heard})")
    _, nodes = items(app)
    check(editables(nodes)[1].getState().contains(pyatspi.STATE_FOCUSED), "Tab moves the focus to the next field")

sys.exit(1 if failures else 0)
