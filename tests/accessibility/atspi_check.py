"""Reads the program's windows through AT-SPI, as a screen reader does.

Run by atspi-check.sh inside a session bus and a display of their own:

    atspi_check.py PROGRAM ARGUMENTS...

Starts the program, waits for its main window, opens the article search from the grid (F4,
as the keyboard does), and checks the search's tree: every control that takes the focus has
a name and a role, and Tab, sent as a real key event, moves the focus through every one of
them and back to the first. Each window is checked by check_window(), so another window is
one more call in main().
"""

import subprocess
import sys
import time

import pyatspi

import xfocus

WAIT = 60.0  # seconds for a window to appear on a busy machine
STEP = 0.1

# What a screen reader can tell nothing of.
NO_ROLES = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL}

KEY_TAB = 0xFF09
KEY_F4 = 0xFFC1
KEY_ESCAPE = 0xFF1B
KEY_RETURN = 0xFF0D
KEY_ONE = 0x31


def wait_for(find, what, timeout=WAIT):
    """The first truthy result of find(), polled until timeout; fails naming what."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # the tree changes under us while windows open
            found = None
        if found:
            return found
        time.sleep(STEP)
    raise SystemExit("FAIL: %s did not appear within %d s" % (what, timeout))


def children(accessible):
    try:
        return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return []


def descendants(accessible):
    for child in children(accessible):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def has(accessible, state):
    return accessible.getState().contains(state)


def describe(accessible):
    if accessible is None:
        return "(nothing)"
    return "%s %r" % (accessible.getRoleName(), accessible.name)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(app, role, title):
    for child in children(app):
        if child is not None and child.getRole() == role and title(child.name):
            return child
    return None


def takes_focus(accessible):
    return (has(accessible, pyatspi.STATE_FOCUSABLE) and has(accessible, pyatspi.STATE_SHOWING)
            and has(accessible, pyatspi.STATE_SENSITIVE))


def controls(accessible):
    """The Tab stops: what takes the focus, shown and enabled. What lies inside one (a list's
    rows, a table's cells, the line edit of a combo box) is reached within it, not by Tab."""
    found = []
    for child in children(accessible):
        if child is None:
            continue
        if takes_focus(child):
            found.append(child)
        else:
            found.extend(controls(child))
    return found


def focused(win):
    for a in descendants(win):
        if has(a, pyatspi.STATE_FOCUSED):
            return a
    return None


def labelled(accessible):
    return any(relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0
               for relation in accessible.getRelationSet())


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def type_keys(keysyms):
    for keysym in keysyms:
        press(keysym)
        time.sleep(STEP)


def activate(win):
    """Makes win the active window, as a window manager does when it appears (there is none
    on this display)."""
    display = xfocus.Display()
    wait_for(lambda: display.focus(win.name), "the X window of %s" % describe(win))
    wait_for(lambda: has(win, pyatspi.STATE_ACTIVE), "%s as the active window" % describe(win))


def tab_to(win, wanted, what):
    """Presses Tab until the focus is on what wanted() accepts."""
    for _ in range(len(controls(win)) + 1):
        now = focused(win)
        if now is not None and wanted(now):
            return now
        press(KEY_TAB)
        wait_for(lambda: not same(focused(win), now), "the focus after Tab from %s" % describe(now), timeout=10.0)
    raise SystemExit("FAIL: Tab does not reach %s" % what)


def in_grid(grid, accessible):
    while accessible is not None:
        if same(accessible, grid):
            return True
        accessible = accessible.parent
    return False


def same(a, b):
    return a is not None and b is not None and a.path == b.path


def check_window(win):
    """The problems a keyboard and screen-reader user meets in win; empty when none."""
    problems = []
    found = controls(win)
    if not found:
        return ["%s: no control takes the focus" % describe(win)]
    for control in found:
        if not control.name.strip():
            problems.append("%s has no name" % describe(control))
        if control.getRole() in NO_ROLES:
            problems.append("%s has no role a screen reader can tell" % describe(control))
        # Qt names a combo box by its value; what it is for comes from its label.
        if control.getRole() == pyatspi.ROLE_COMBO_BOX and not labelled(control):
            problems.append("%s is labelled by nothing" % describe(control))

    start = wait_for(lambda: focused(win), "the focus in %s" % describe(win))
    print("focus starts at %s" % describe(start))
    visited = []
    current = start
    for _ in range(len(found)):
        press(KEY_TAB)
        previous = current
        # A key event crosses two buses and the X server: wait until the focus has moved.
        current = wait_for(lambda: (lambda now: now if now and not same(now, previous) else None)(focused(win)),
                           "the focus after Tab from %s" % describe(previous), timeout=10.0)
        visited.append(current)
        print("Tab: %s" % describe(current))
    for control in found:
        if not any(same(control, seen) for seen in visited):
            problems.append("Tab never reaches %s" % describe(control))
    if not same(visited[-1], start):
        problems.append("Tab pressed %d times from %s ends at %s"
                        % (len(found), describe(start), describe(visited[-1])))
    return problems


def main():
    program = sys.argv[1:]
    started = subprocess.Popen(program)
    try:
        app = wait_for(lambda: application(started.pid), "the program on the accessibility bus")
        main_window = wait_for(lambda: window(app, pyatspi.ROLE_FRAME, lambda name: name.startswith("KORVEX")),
                               "the main window")
        print("main window: %s" % describe(main_window))

        # The article search opens from the grid with F4, as the keyboard opens it, once a
        # filter is open: its number typed into the filter combo and Enter.
        activate(main_window)
        tab_to(main_window, lambda a: a.getRole() in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT), "the filter combo")
        type_keys([KEY_ONE, KEY_RETURN])
        grid = wait_for(lambda: next((a for a in descendants(main_window) if a.getRole() == pyatspi.ROLE_TABLE
                                      and has(a, pyatspi.STATE_SENSITIVE)), None), "the grid of filter 1")
        grid.queryComponent().grabFocus()
        wait_for(lambda: in_grid(grid, focused(main_window)), "the focus in the grid")
        press(KEY_F4)
        search = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, lambda name: bool(name)), "the article search")
        activate(search)
        print("article search: %s" % describe(search))

        problems = check_window(search)
        press(KEY_ESCAPE)
    finally:
        started.terminate()
        try:
            started.wait(timeout=20)
        except subprocess.TimeoutExpired:
            started.kill()
            started.wait()
    if problems:
        print("FAIL:\n  " + "\n  ".join(problems))
        return 1
    print("PASS: every control of the article search is named and Tab goes round all of them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
