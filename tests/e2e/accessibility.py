# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the running window through AT-SPI alone, as a screen reader user's tools would.

accessibility.py FOLDER ADDRESS TITLE: finds every control by role and name, types ADDRESS into
the address field, presses Download, answers the "Drevolk" box through its OK button, waits for
TITLE.mp3 in FOLDER while reading the progress bar and the status line, then presses Quit.
"""
import os
import sys
import time

import pyatspi
from gi.repository import GLib

folder, address, title = sys.argv[1:4]


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def pump():
    while GLib.MainContext.default().iteration(False):
        pass


def wait_for(what, seconds, probe, seen=lambda: ""):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        try:
            found = probe()
        except GLib.GError:
            # An object that went away under the look, such as a closing box.
            found = None
        if found:
            return found
        time.sleep(0.05)
    fail(f"waited {seconds} s for {what} {seen()}")


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and any(
            child.name == "Drevolk" and child.getRole() == pyatspi.ROLE_FRAME for child in app
        ):
            return app
    return None


def find(root, roles, name):
    return pyatspi.findDescendant(root, lambda acc: acc.getRole() in roles and acc.name == name)


def press(control):
    actions = control.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for i, action in enumerate(names):
        if action.lower() in ("press", "click"):
            actions.doAction(i)
            return
    fail(f"{control.name} offers no press action, only {names}")


announced = []


def on_name_change(event):
    if event.source.getRole() == pyatspi.ROLE_STATUS_BAR:
        announced.append(event.any_data if isinstance(event.any_data, str) else event.source.name)


pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
progress_announced = []


def on_value_change(event):
    if event.source.getRole() == pyatspi.ROLE_PROGRESS_BAR:
        progress_announced.append(event.source.queryValue().currentValue)


pyatspi.Registry.registerEventListener(on_value_change, "object:property-change:accessible-value")

def on_the_bus():
    return "; the bus holds: " + "; ".join(
        f"{app.name!r}: " + ", ".join(f"{child.getRoleName()} {child.name!r}" for child in app)
        for app in pyatspi.Registry.getDesktop(0)
        if app is not None
    )


app = wait_for("the program's window on the accessibility bus", 20, program, on_the_bus)
window = find(app, (pyatspi.ROLE_FRAME,), "Drevolk")
BUTTON = (pyatspi.ROLE_PUSH_BUTTON,)
controls = {}
for key, roles, name in [
    ("address", (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT), "Video address"),
    ("download", BUTTON, "Download"),
    ("cancel", BUTTON, "Cancel"),
    ("open", BUTTON, "Open the download folder"),
    ("minimise", BUTTON, "Minimise"),
    ("quit", BUTTON, "Quit"),
    ("home", (pyatspi.ROLE_LINK,), "Drevolk home page"),
    ("progress", (pyatspi.ROLE_PROGRESS_BAR,), None),
    ("status", (pyatspi.ROLE_STATUS_BAR,), None),
]:
    if name is None:
        found = pyatspi.findDescendant(window, lambda acc, roles=roles: acc.getRole() in roles)
    else:
        found = find(window, roles, name)
    if found is None:
        named = "" if name is None else f" named {name!r}"
        fail(f"no {'/'.join(str(r) for r in roles)}{named} in the window")
    print(f"found {found.getRoleName()} {found.name!r}")
    controls[key] = found

if controls["status"].name != "Ready":
    fail(f"the status line reads {controls['status'].name!r}")

controls["address"].queryEditableText().setTextContents(address)
typed = controls["address"].queryText()
if typed.getText(0, -1) != address:
    fail(f"the address field holds {typed.getText(0, -1)!r}")
press(controls["download"])

value = controls["progress"].queryValue()
wait_for("the progress bar to move", 60, lambda: value.currentValue > 0)
print(f"progress bar: {value.currentValue:.0f} of {value.maximumValue:.0f}")


def completion_box():
    box = find(app, (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG), "Drevolk")
    if box is None:
        return None
    saying = find(box, (pyatspi.ROLE_LABEL,), "Download completed. Saving in MP3 format...")
    return box if saying is not None else None


box = wait_for("the Drevolk box, read as it is", 120, completion_box)
print(f"box {box.getRoleName()} {box.name!r} says the download is complete")
ok = find(box, BUTTON, "OK")
if ok is None:
    fail("the box has no OK button")
press(ok)

mp3 = os.path.join(folder, title + ".mp3")
wait_for("the MP3", 60, lambda: os.path.exists(mp3) and not os.path.exists(
    os.path.join(folder, title + ".flv")))
wait_for("the status line to read Ready", 30, lambda: controls["status"].name == "Ready")
wait_for("the announcements to arrive", 5, lambda: "Ready" in announced)
print(f"status line announced: {announced}")
if "Downloading" not in announced:
    fail("the status line never announced Downloading")
print(f"progress bar announced {len(progress_announced)} values")
if not any(value > 0 for value in progress_announced):
    fail("the progress bar never announced its value")

try:
    press(controls["quit"])
except GLib.GError:
    # The program may leave before it answers.
    pass
print("pressed Quit")
