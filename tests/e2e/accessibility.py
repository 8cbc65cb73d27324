"""Reads and works the program's window through AT-SPI, as a screen reader or switch access would.

usage: accessibility.py steps|alert PID DATA-FOLDER
Prints "ok: ..." for each check that holds and "FAIL: ..." for each that does not; ends with status 1
when something it needs never appeared. Every wait polls with a deadline.
"""
import sys
import time

import pyatspi

CAPTION = "Frimble Colouring Pictures"
APPLICATION = "frimble-colouring-pictures"
BUTTONS = ["<< Back", "Next >>", "Print this one!", "Exit"]
WAIT = 30  # seconds for anything to appear; only a hung run takes that long

failures = 0


def check(holds, what):
    global failures
    if holds:
        print("ok: " + what)
    else:
        failures += 1
        print("FAIL: " + what)
    return holds


def give_up(what):
    print("FAIL: " + what)
    sys.exit(1)


def fresh(accessible):
    # What the program says now, not what libatspi remembers of it.
    accessible.clearCache()
    return accessible


def wait_for(what, find):
    deadline = time.monotonic() + WAIT
    while True:
        try:
            found = find()
        except Exception:  # an object that went away while it was read: ask again
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            give_up(what + ": not within %d s" % WAIT)
        time.sleep(0.05)


def application(pid):
    desktop = fresh(pyatspi.Registry.getDesktop(0))
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return fresh(app)
    return None


def descendants(root, role=None):
    found = []
    for child in fresh(root):
        if child is None:
            continue
        fresh(child)
        if role is None or child.getRole() == role:
            found.append(child)
        found.extend(descendants(child, role))
    return found


def window(app, role, name=None):
    for child in fresh(app):
        if child is not None and fresh(child).getRole() == role and (name is None or child.name == name):
            return child
    return None


def press(accessible):
    actions = accessible.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == "Press":
            return actions.doAction(i)
    return False


def picture_view(frame):
    images = descendants(frame, pyatspi.ROLE_IMAGE)
    return images[0] if len(images) == 1 else None


def wait_for_picture(frame, name):
    wait_for('the picture named "%s"' % name, lambda: fresh(picture_view(frame)).name == name)
    view = picture_view(frame)
    extents = view.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print('ok: the picture is named "%s", %d x %d on screen' % (name, extents.width, extents.height))
    return extents


def main_window(pid):
    app = wait_for("the program on the accessibility bus", lambda: application(pid))
    check(app.name == APPLICATION, 'the application is "%s" (it is "%s")' % (APPLICATION, app.name))
    frame = wait_for('a frame "%s"' % CAPTION, lambda: window(app, pyatspi.ROLE_FRAME, CAPTION))
    print('ok: the window is a frame named "%s"' % CAPTION)
    return app, frame


def buttons_of(frame):
    found = {}
    for button in descendants(frame, pyatspi.ROLE_PUSH_BUTTON):
        found[button.name] = button
    return found


def check_window(frame):
    buttons = wait_for("four push buttons", lambda: len(buttons_of(frame)) == 4 and buttons_of(frame))
    check(sorted(buttons) == sorted(BUTTONS), "the push buttons are %s" % sorted(buttons))
    for name, button in sorted(buttons.items()):
        states = button.getState()
        wanted = [pyatspi.STATE_ENABLED, pyatspi.STATE_SENSITIVE, pyatspi.STATE_SHOWING, pyatspi.STATE_VISIBLE]
        check(all(states.contains(s) for s in wanted), '"%s" is enabled, sensitive, showing and visible' % name)
        check(not states.contains(pyatspi.STATE_FOCUSABLE), '"%s" takes no keyboard focus' % name)
        actions = button.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        check(names == ["Press"], '"%s" has the one action Press (it has %s)' % (name, names))
    panels = [child for child in fresh(frame) if child is not None and fresh(child).getRole() == pyatspi.ROLE_PANEL]
    check(len(panels) == 1, "the window holds one panel")
    images = descendants(frame, pyatspi.ROLE_IMAGE)
    check(len(images) == 1 and fresh(images[0].parent).getRole() == pyatspi.ROLE_PANEL,
          "the one image is the picture in the panel: the background and the logo are not announced")
    others = [c.getRoleName() for c in descendants(frame)
              if c.getRole() not in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PANEL, pyatspi.ROLE_IMAGE)]
    check(not others, "nothing else is announced (found: %s)" % others)
    return buttons


def steps(pid):
    _, frame = main_window(pid)
    buttons = check_window(frame)
    first = wait_for_picture(frame, "Splashscreen")
    check(press(buttons["Next >>"]), "Press on Next >> is taken")
    second = wait_for_picture(frame, "Castle")
    check((second.width, second.height) != (first.width, first.height), "Next >> shows another picture")
    check(press(buttons["<< Back"]), "Press on << Back is taken")
    again = wait_for_picture(frame, "Splashscreen")
    check((again.width, again.height) == (first.width, first.height), "<< Back shows the picture before")
    check(press(buttons["<< Back"]), "Press on << Back is taken again")
    wait_for_picture(frame, "Castle")  # from the first picture Back goes to the last
    check(press(buttons["Exit"]), "Press on Exit is taken")


def alert_of(app):
    return window(app, pyatspi.ROLE_ALERT)


def answer_alert(app, short_file):
    alert = wait_for("an alert", lambda: alert_of(app))
    texts = [fresh(c).name for c in descendants(alert) if c.getRole() == pyatspi.ROLE_LABEL]
    message = short_file + ": Read beyond end of file"
    check(message in texts or message in alert.description or message == alert.name,
          "the alert reads out its message (labels %s)" % texts)
    oks = [b for b in descendants(alert, pyatspi.ROLE_PUSH_BUTTON) if b.name == "OK"]
    if not check(len(oks) == 1, "the alert has an OK push button"):
        give_up("no way to close the alert")
    check(press(oks[0]), "Press on OK is taken")
    wait_for("the alert to close", lambda: alert_of(app) is None)
    print("ok: the alert closed")


def alert(pid, data):
    app, frame = main_window(pid)
    buttons = check_window(frame)
    wait_for_picture(frame, "Splashscreen")
    check(press(buttons["Next >>"]), "Press on Next >> is taken")
    answer_alert(app, data + "/Short.rzz")
    # The program goes on: the buttons still work, and the same file raises its error again.
    check(press(buttons["Next >>"]), "Press on Next >> after the alert is taken")
    wait_for_picture(frame, "Splashscreen")
    check(alert_of(app) is None, "the first picture shows without an alert")
    check(press(buttons["Next >>"]), "Press on Next >> once more is taken")
    answer_alert(app, data + "/Short.rzz")
    check(press(buttons["Exit"]), "Press on Exit is taken")


def main():
    scenario, pid, data = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if scenario == "steps":
        steps(pid)
    else:
        alert(pid, data)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
