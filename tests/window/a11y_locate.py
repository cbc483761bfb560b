#!/usr/bin/python3
"""Where a control of the running window is on the screen, found as assistive technology finds
it: by its role and accessible name in the AT-SPI tree of the program (the smoke test clicks
there instead of at fixed pixels).

usage: a11y_locate.py [--program NAME] [--dictionary LOCALE.json] [--corner | --text] ROLE NAME
       a11y_locate.py [--program NAME] --focused
  --program the application's name on the accessibility bus (its executable's; "lumeno")
  ROLE      an AT-SPI role name, such as "push button", "entry", "panel"
  NAME      the accessible name; with --dictionary, a key of that locale file, whose text is
            the name (a "{name}"-style placeholder is not filled in)
  --corner  the element's bottom-right part instead: the child section whose extents reach
            furthest right and down (a state box's resize handle; inside the map's scaled
            canvas WebKit gives the box and its title button wrong extents, its small parts
            right ones)
  --text    the element's text instead (what a field holds)
  --focused the control that holds the keyboard focus instead: prints "ROLE: NAME"
Prints "X Y WIDTH HEIGHT" in screen pixels of the first showing match; exits 1 when none.
"""
import argparse
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MAX_DEPTH = 60


def extents(accessible):
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def showing(accessible):
    return accessible.get_state_set().contains(Atspi.StateType.SHOWING)


def find(accessible, role, name, depth=0):
    if depth > MAX_DEPTH:
        return None
    try:
        if accessible.get_role_name() == role and accessible.get_name() == name and showing(accessible):
            return accessible
        count = accessible.get_child_count()
    except GLib.Error:
        return None  # gone while we looked
    for index in range(count):
        child = accessible.get_child_at_index(index)
        if child is not None:
            found = find(child, role, name, depth + 1)
            if found is not None:
                return found
    return None


# The innermost focused element: the web view's document holds the focus too while one of its
# controls has it.
def find_focused(accessible, depth=0):
    if depth > MAX_DEPTH:
        return None
    try:
        count = accessible.get_child_count()
        for index in range(count):
            child = accessible.get_child_at_index(index)
            if child is not None:
                found = find_focused(child, depth + 1)
                if found is not None:
                    return found
        return accessible if accessible.get_state_set().contains(Atspi.StateType.FOCUSED) else None
    except GLib.Error:
        return None  # gone while we looked


def bottom_right_section(accessible):
    best = None
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child is None or child.get_role_name() != "section":
            continue
        x, y, width, height = extents(child)
        reach = x + width + y + height
        if best is None or reach > best[0]:
            best = (reach, (x, y, width, height))
    return best[1] if best else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default="lumeno")
    parser.add_argument("--dictionary")
    parser.add_argument("--corner", action="store_true")
    parser.add_argument("--text", action="store_true")
    parser.add_argument("--focused", action="store_true")
    parser.add_argument("role", nargs="?")
    parser.add_argument("name", nargs="?")
    args = parser.parse_args()
    if not args.focused and (args.role is None or args.name is None):
        parser.error("ROLE and NAME are needed")
    name = args.name
    if args.dictionary:
        with open(args.dictionary, encoding="utf-8") as dictionary:
            name = json.load(dictionary)[name]

    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != args.program:
            continue
        if args.focused:
            found = find_focused(application)
            if found is None:
                continue
            print(f"{found.get_role_name()}: {found.get_name()}")
            return 0
        found = find(application, args.role, name)
        if found is None:
            continue
        if args.text:
            print(Atspi.Text.get_text(found, 0, Atspi.Text.get_character_count(found)))
            return 0
        box = bottom_right_section(found) if args.corner else extents(found)
        if box is None:
            continue
        print(*box)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
