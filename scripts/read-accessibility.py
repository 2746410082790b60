#!/usr/bin/python3
"""Reads the running program's pages through AT-SPI, as a screen reader does.

Opens each page by its sidebar entry (the entry's own press action) and
walks the accessibility tree of the window: every shown control (something
to press, pick, type into or move through, or anything that takes the focus)
without a name is listed. Prints one line per page and exits 1 when any
control has no name. Started by scripts/read-accessibility.sh.
"""
import sys
import time

import pyatspi

# Dialogs opened from a page by a button and closed by another.
DIALOGS = [("Klienci", "Nowy klient", "Anuluj"), ("Pojazdy", "Nowy pojazd", "Anuluj"),
           ("Kalendarz", "Nowa rezerwacja", "Anuluj")]
PAGES = ["Pulpit", "Kalendarz", "Protokoły", "Klienci", "Pojazdy", "Synchronizacja",
         "Ustawienia"]
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM,
}


def find_application(name, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and (app.name or "").lower() == name.lower():
                return app
        time.sleep(0.5)
    names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
    sys.exit(f"no application {name!r} on the accessibility bus, only {names}")


def shown(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def walk(node, path, visit, depth=0):
    if node is None or depth > 60 or not shown(node):
        return
    here = f"{path}/{node.getRoleName()}:{node.name}" if path else node.getRoleName()
    visit(node, here)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), here, visit, depth + 1)


def is_control(node):
    return node.getRole() in CONTROL_ROLES or node.getState().contains(pyatspi.STATE_FOCUSABLE)


def read(window):
    controls, unnamed = [], []

    def visit(node, path):
        if is_control(node):
            controls.append(path)
            if not (node.name or "").strip():
                unnamed.append(path)

    walk(window, "", visit)
    return controls, unnamed


def named(window, role, label):
    found = []

    def visit(node, path):
        if node.getRole() == role and node.name == label:
            found.append(node)

    walk(window, "", visit)
    return found[-1] if found else None


def sidebar_entry(window, label):
    return named(window, pyatspi.ROLE_PAGE_TAB, label)


def read_dialog(window, page, opener, closer):
    """The controls the dialog adds to the window: what is new after it opens."""
    sidebar_entry(window, page).queryAction().doAction(0)
    time.sleep(3)  # the calendar's button waits for its fleet
    before = set(read(window)[0])
    button = named(window, pyatspi.ROLE_PUSH_BUTTON, opener)
    if button is None:
        return None
    button.queryAction().doAction(0)
    time.sleep(1.5)
    controls, unnamed = read(window)
    new = [c for c in controls if c not in before]
    missing = [u for u in unnamed if u not in before]
    close = named(window, pyatspi.ROLE_PUSH_BUTTON, closer)
    if close is not None:
        close.queryAction().doAction(0)
        time.sleep(1)
    return new, missing


def main():
    app = find_application(sys.argv[1] if len(sys.argv) > 1 else "welmora")
    window = None
    end = time.time() + 60
    while window is None and time.time() < end:
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
                window = child
        if window is None:
            time.sleep(0.5)
    if window is None:
        sys.exit("the program shows no window")
    time.sleep(3)  # the pages not in sight are built in the idle turns after the first frame
    failed = False
    for label in PAGES:
        entry = sidebar_entry(window, label)
        if entry is None:
            print(f"{label}: no sidebar entry")
            failed = True
            continue
        entry.queryAction().doAction(0)
        time.sleep(1.5)
        selected = entry.getState().contains(pyatspi.STATE_SELECTED)
        controls, unnamed = read(window)
        print(f"{label}: {len(controls)} controls, {len(unnamed)} without a name"
              f"{'' if selected else ' (entry not marked selected)'}")
        for path in unnamed:
            print(f"    {path}")
        failed = failed or bool(unnamed) or not selected
    for page, opener, closer in DIALOGS:
        result = read_dialog(window, page, opener, closer)
        if result is None:
            print(f"{page} / {opener}: no such button")
            failed = True
            continue
        new, missing = result
        print(f"{page} / {opener}: {len(new)} controls, {len(missing)} without a name")
        for path in missing:
            print(f"    {path}")
        failed = failed or bool(missing)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
