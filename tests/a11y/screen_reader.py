"""Reads the running app through the Linux screen-reader stack (AT-SPI, pyatspi), as a screen
reader does, and checks what it hears. Like a screen reader it registers for the events of
children, names and states before the app starts, so the app tells of every change while it
updates, and it asks back about what it hears.

usage: screen_reader.py login EDITABLE_COUNT APP_LOG APP
       screen_reader.py signed-in EMAIL PASSWORD APP_LOG APP
Starts APP (its output into APP_LOG) and stops it at the end. `login`: the first screen, its texts
and fields, typing and focus. `signed-in` (the app pointed at the stand-in service): signs in, waits
for the lists, searches the notes, switches pages and starts a meeting.
Exits 0 when every check holds; prints each failed check otherwise.
"""
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


class Heard:
    """The events a screen reader hears, in order: (kind, source path, detail). (Qt 6.4 gives its
    children-changed signals a signature libatspi refuses: they are sent, and asked back about, but
    not heard here.)"""

    def __init__(self):
        self.events = []

    def __call__(self, event):
        source = event.source.path if event.source is not None else None
        if event.type.startswith("object:property-change:accessible-name"):
            self.events.append(("name", source, None))
        elif event.type.startswith("object:children-changed"):
            self.events.append(("children", source, event.type))
        elif event.type.startswith("object:state-changed"):
            self.events.append(("state", source, (event.type, event.detail1)))

    def count(self, kind):
        return sum(1 for e in self.events if e[0] == kind)


def pump(seconds):
    """Lets the events in for a while (a screen reader's main loop)."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.time() >= end:
            return
        time.sleep(0.02)


class App:
    def __init__(self, command, log):
        self.log = open(log, "wb")
        self.process = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT)
        self.accessible = None

    def alive(self):
        return self.process.poll() is None

    def ending(self):
        code = self.process.returncode
        return f"signal {signal.Signals(-code).name}" if code is not None and code < 0 else f"status {code}"

    def stop(self):
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def find(self, wait=30.0):
        """The app on the accessibility bus, once it shows a window."""
        deadline = time.time() + wait
        while time.time() < deadline and self.alive():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                try:
                    if a is not None and a.get_process_id() == self.process.pid and a.childCount > 0:
                        self.accessible = a
                        return a
                except Exception:
                    pass
            pump(0.3)
        return None

    def items(self):
        frame = self.accessible.getChildAtIndex(0)
        return frame, [frame.getChildAtIndex(i) for i in range(frame.childCount)]

    def wait_for(self, what, wait=30.0):
        """Waits, listening, until `what(items)` answers something; that answer, or None (and then
        prints what the window lists)."""
        deadline = time.time() + wait
        while time.time() < deadline and self.alive():
            try:
                found = what(self.items()[1])
                if found:
                    return found
            except Exception:
                pass  # the window changed while it was read: read again
            pump(0.2)
        try:
            print(f"     the window lists: {[n.name for n in self.items()[1]]}")
        except Exception as e:
            print(f"     the window cannot be read: {e}")
        return None


def text_of(acc):
    return acc.queryText().getText(0, -1)


def centre(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def click(acc):
    x, y = centre(acc)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=False)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=False)


def editables(nodes):
    return [n for n in nodes if n.getState().contains(pyatspi.STATE_EDITABLE)]


def labelled(name, nth=0):
    """A finder for the nth item labelled `name`."""
    def find(nodes):
        found = [n for n in nodes if n.name == name]
        return found[nth] if len(found) > nth else None
    return find


def login_screen(app, heard, editable_count):
    frame, nodes = app.items()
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
        click(target)
        pump(0.4)
        type_text("abc")
        pump(0.8)
        target = editables(app.items()[1])[0]
        check(text_of(target) == before + "abc", f"typed text is read back ({text_of(target)!r})")
        check(target.queryText().caretOffset == len(before) + 3, "the caret follows the typing")
        check(target.getState().contains(pyatspi.STATE_FOCUSED), "the field being typed into says it is focused")
        check(frame.getState().contains(pyatspi.STATE_ACTIVE), "the window says it is active")

    # A focus change is announced: Tab to the next field while listening.
    if len(fields) > 1:
        heard.events.clear()
        subprocess.run(["xdotool", "key", "Tab"], check=False)
        pump(1.5)
        focused = [e for e in heard.events if e[0] == "state" and e[2] == ("object:state-changed:focused", 1)]
        check(len(focused) > 0, f"a focus change is announced ({len(focused)})")
        check(editables(app.items()[1])[1].getState().contains(pyatspi.STATE_FOCUSED),
              "Tab moves the focus to the next field")


def press(app, name, then, what):
    """Clicks the item labelled `name`, then waits for `then` to find something: that, or None."""
    target = app.wait_for(labelled(name))
    if not check(target is not None, f"{name!r} is listed"):
        return None
    click(target)
    found = app.wait_for(then)
    check(found is not None, what)
    return found


def type_into(field, text):
    click(field)
    pump(0.3)
    type_text(text)


def signed_in_session(app, heard, email, password):
    """Signs in and goes through the pages while listening; the app must answer all the way."""
    fields = app.wait_for(lambda nodes: editables(nodes) if len(editables(nodes)) == 2 else None)
    if not check(fields is not None, "the login screen shows its two fields"):
        return
    type_into(fields[0], email)
    type_into(fields[1], password)
    pump(0.5)
    # Signed in, the shell lists its pages; its meeting list loads from the service.
    if press(app, "로그인", labelled("새로고침"), "signed in, the meeting list shows") is None:
        return
    pump(1.0)
    check(app.alive(), "the app answers after signing in")

    first_field = lambda nodes: editables(nodes)[0] if editables(nodes) else None
    if search := press(app, "내 노트", first_field, "the notes page shows its search field"):
        type_into(search, "HB")
        check(app.wait_for(labelled("가격표")) is not None, "the notes search finds the note")
    press(app, "회의 목록", labelled("새로고침"), "the meeting list shows again")
    pump(1.0)
    check(app.alive(), "the app answers after switching pages")

    if press(app, "● 회의 통역 시작", labelled("끝내기"), "the meeting's live page shows"):
        pump(3.0)
        check(app.alive(), "the app answers while the meeting runs")

    check(heard.count("name") > 0, f"labels changed in place are heard ({heard.count('name')})")


def main():
    # Stopped from outside, the app it started goes with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    mode = sys.argv[1]
    heard = Heard()
    # Registered before the app starts, as a screen reader that runs already.
    pyatspi.Registry.registerEventListener(heard, "object:children-changed", "object:property-change:accessible-name",
                                           "object:state-changed")
    log, command = sys.argv[-2], [sys.argv[-1]]
    app = App(command, log)
    try:
        check(app.find() is not None, "the app is on the accessibility bus with a window")
        if app.accessible is not None:
            pump(2.5)  # the first frame's notices, and what a screen reader asks back
            if mode == "login":
                login_screen(app, heard, int(sys.argv[2]))
            else:
                signed_in_session(app, heard, sys.argv[2], sys.argv[3])
        check(app.alive(), "the app is still running" + ("" if app.alive() else f" (it ended: {app.ending()})"))
    finally:
        app.stop()
    return 1 if failures else 0


sys.exit(main())
