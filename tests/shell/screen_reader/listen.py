#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""jt605fw through a whole update as a screen reader user meets it.

Runs the program on the session's accessibility bus, answers every window
from the keyboard (synthesised through the accessibility registry, as a
screen reader passes keys on) and listens to what the program tells a
screen reader: the status strip's text after the connection, the progress
indicator's value on its way to 100 and the outcome dialog's text. Exits 0
when all of it was heard, 1 with the reasons otherwise.

  listen.py --program JT605FW --firmware FILE.fw [--timeout SECONDS]

The environment names the display, the camera (JT605FW_COM1) and the
folders; the caller runs this under its own session bus (dbus-run-session).
"""
import argparse
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

CAMERA_TEXT = "Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05"
SUCCESS_TEXT = "Firmware 1.06 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!"
PORT_CONTROLS = {"OK", "Quit", "AUTO"} | {"COM%d" % n for n in range(1, 10)}

XK_RETURN = 0xFF0D
XK_END = 0xFF57
XK_BACKSPACE = 0xFF08

POLL_MS = 100


def role(accessible):
    try:
        return accessible.getRole()
    except Exception:  # gone while we looked
        return None


def name(accessible):
    try:
        # What the program says now, not what an earlier look cached.
        accessible.clearCache()
        return accessible.name
    except Exception:
        return None


def showing(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def focused(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_FOCUSED)
    except Exception:
        return False


def children(accessible):
    try:
        return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return []


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def press(keyval):
    pyatspi.Registry.generateKeyboardEvent(keyval, None, pyatspi.KEY_SYM)


def type_text(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)


class Listener:
    def __init__(self, program, firmware, timeout):
        self.program = program
        self.firmware = firmware
        self.deadline = time.monotonic() + timeout
        self.failures = []
        self.process = None
        self.app = None
        self.step = "port dialog"
        self.strip_names = []      # the status strip's name at each change event
        self.values = []           # the indicator's value at each change event
        self.indicator_names = []  # its name at each change event
        self.indicator = None
        self.outcome_text = None
        self.file_dialog_strip = None
        self.file_typed_at = None

    # What the program announces.
    def on_name(self, event):
        if not self.ours(event.source):
            return
        r = role(event.source)
        if r == pyatspi.ROLE_STATUS_BAR:
            self.strip_names.append(name(event.source))
        elif r == pyatspi.ROLE_PROGRESS_BAR:
            self.indicator = event.source
            self.indicator_names.append(name(event.source))

    def on_value(self, event):
        if not self.ours(event.source) or role(event.source) != pyatspi.ROLE_PROGRESS_BAR:
            return
        try:
            self.values.append(event.source.queryValue().currentValue)
        except Exception as e:
            self.failures.append("a value change whose value could not be read: %s" % e)

    def ours(self, accessible):
        try:
            return accessible.getApplication().get_process_id() == self.process.pid
        except Exception:
            return False

    # Finding the program's windows.
    def find_app(self):
        if self.app is not None:
            return self.app
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    self.app = app
            except Exception:
                pass
        return self.app

    def windows(self):
        app = self.find_app()
        return [w for w in children(app) if showing(w)] if app is not None else []

    def dialog_with(self, wanted, look=descendants):
        for window in self.windows():
            if role(window) == pyatspi.ROLE_DIALOG and any(wanted(c) for c in look(window)):
                return window
        return None

    def status_strip(self):
        for window in self.windows():
            if role(window) == pyatspi.ROLE_FRAME:
                for child in children(window):
                    if role(child) == pyatspi.ROLE_STATUS_BAR:
                        return child
        return None

    def fail(self, why):
        self.failures.append(why)
        self.finish()

    def finish(self):
        self.step = "done"
        pyatspi.Registry.stop()

    # One look at the program, every POLL_MS.
    def tick(self):
        if self.step == "done":
            return False
        if time.monotonic() > self.deadline:
            self.fail("no %s before the deadline" % self.step)
            return False
        if self.process.poll() is not None and self.step != "program end":
            self.fail("the program ended (status %d) waiting for the %s" % (self.process.returncode, self.step))
            return False
        try:
            getattr(self, "look_for_" + self.step.replace(" ", "_"))()
        except Exception as e:  # a window that went while we read it: look again
            print("listen: %s: %s" % (self.step, e), file=sys.stderr)
        return self.step != "done"

    def look_for_port_dialog(self):
        dialog = self.dialog_with(lambda c: role(c) == pyatspi.ROLE_RADIO_BUTTON and name(c) == "AUTO")
        if dialog is None:
            return
        controls = {name(c) for c in descendants(dialog)
                    if role(c) in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON)}
        if controls != PORT_CONTROLS:
            self.failures.append("the port dialog's buttons read %s" % sorted(controls))
        focus = [name(c) for c in descendants(dialog) if focused(c)]
        # The bus may show the dialog before it tells where its focus is:
        # no focus yet is looked at again (the deadline ends a dialog that
        # never gets one); a focus elsewhere than OK is a failure.
        if not focus:
            return
        if focus != ["OK"]:
            self.fail("the port dialog opened with the focus on %s, not on OK" % focus)
            return
        # AUTO finds the camera at COM1; Enter presses OK.
        press(XK_RETURN)
        self.step = "file dialog"

    def look_for_file_dialog(self):
        dialog = self.dialog_with(lambda c: role(c) == pyatspi.ROLE_TEXT and focused(c))
        if dialog is None or name(dialog) != "Open":
            return
        strip = self.status_strip()
        self.file_dialog_strip = name(strip) if strip is not None else None
        edit = next(c for c in descendants(dialog) if role(c) == pyatspi.ROLE_TEXT and focused(c))
        text = edit.queryText()
        # Whatever the field holds goes, the file's name comes in its place.
        press(XK_END)
        for _ in range(text.characterCount):
            press(XK_BACKSPACE)
        type_text(os.path.basename(self.firmware))
        self.edit = edit
        self.file_typed_at = time.monotonic()
        self.step = "typed name"

    def look_for_typed_name(self):
        text = self.edit.queryText()
        typed = text.getText(0, text.characterCount)
        if typed == os.path.basename(self.firmware):
            press(XK_RETURN)
            self.step = "progress indicator"
        elif time.monotonic() - self.file_typed_at > 10:
            self.fail("the file name field reads %r after typing" % typed)

    # From here the program is inside the download: it answers the bus only
    # between the link's waits, and a look at a window costs a pass of its
    # event loop. What it announces is heard at once, so nothing is looked
    # at until the announcements say the download is over.
    def look_for_progress_indicator(self):
        if self.indicator is not None:
            self.step = "end of the download"

    def look_for_end_of_the_download(self):
        # The window holds its last word for a second: heard before anything
        # else is looked at.
        last = self.indicator_names[-1:]
        if last == ["Downloading firmware failed."]:
            self.fail("the download failed at %s" % self.values[-1:])
        elif last == ["Downloading firmware completed."]:
            self.step = "outcome dialog"

    def look_for_outcome_dialog(self):
        dialog = self.dialog_with(lambda c: role(c) == pyatspi.ROLE_LABEL and name(c) == SUCCESS_TEXT, children)
        if dialog is None:
            return
        self.outcome_text = SUCCESS_TEXT
        focus = [name(c) for c in children(dialog) if focused(c)]
        # The bus may show the dialog before it tells where its focus is:
        # no focus yet is looked at again (the deadline ends a dialog that
        # never gets one); a focus elsewhere than OK is a failure.
        if not focus:
            return
        if focus != ["OK"]:
            self.fail("the outcome dialog opened with the focus on %s, not on OK" % focus)
            return
        press(XK_RETURN)
        self.step = "program end"

    def look_for_program_end(self):
        if self.process.poll() is None:
            return
        if self.process.returncode != 0:
            self.failures.append("the program ended with status %d" % self.process.returncode)
        self.finish()

    def verdict(self):
        why = list(self.failures)
        if CAMERA_TEXT not in self.strip_names:
            why.append("the status strip never announced the camera: %s" % self.strip_names)
        if self.file_dialog_strip != CAMERA_TEXT:
            why.append("with the file dialog open the status strip read %r" % self.file_dialog_strip)
        if not self.values or self.values[-1] != 100:
            why.append("the progress value did not reach 100: %s" % self.values[-5:])
        # Each announcement a new percent: none twice, none going back (the
        # 2050 reports of a download would otherwise be heard 2050 times).
        if any(b <= a for a, b in zip(self.values, self.values[1:])):
            why.append("a progress value announced again or going back: %s" % self.values)
        if len(self.values) < 50:
            why.append("only %d value changes announced: %s" % (len(self.values), self.values))
        if any(v < 0 or v > 100 or v != int(v) for v in self.values):
            why.append("progress values outside 0..100: %s" % self.values)
        if "Downloading firmware completed." not in self.indicator_names:
            why.append("the progress indicator never announced the end: %s" % self.indicator_names)
        if self.outcome_text != SUCCESS_TEXT:
            why.append("the outcome dialog's text was never read")
        return why


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--firmware", required=True)
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()

    listener = Listener(args.program, args.firmware, args.timeout)
    pyatspi.Registry.registerEventListener(listener.on_name, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(listener.on_value, "object:property-change:accessible-value")
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    listener.process = subprocess.Popen([args.program], env=env)
    try:
        GLib.timeout_add(POLL_MS, listener.tick)
        pyatspi.Registry.start()
    finally:
        if listener.process.poll() is None:
            listener.process.kill()
        listener.process.wait()
    why = listener.verdict()
    print("status strip announced: %s" % listener.strip_names)
    print("progress values announced: %d, last %s" % (len(listener.values), listener.values[-3:]))
    print("progress indicator named: %s" % listener.indicator_names)
    print("outcome dialog read: %r" % listener.outcome_text)
    for line in why:
        print("FAIL: " + line, file=sys.stderr)
    return 1 if why else 0


if __name__ == "__main__":
    sys.exit(main())
