"""Finds widgets of a running program in the accessibility tree, as a screen reader sees them.

Run as its own process (the accessibility bus is the session bus's, which differs per test):
    accessibility.py PID ROLE NAME
prints, as JSON, every widget of that process with that role whose name contains NAME, with its place on the
screen. The web view's own tree is left out: it belongs to the web process and answers slowly.
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

SKIPPED_ROLES = {"document web", "embedded"}


def matches(pid, role, name):
    Atspi.set_timeout(1000, 5000)
    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except gi.repository.GLib.Error:
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                node_role = node.get_role_name()
                node_name = node.get_name() or ""
                if node_role in SKIPPED_ROLES:
                    continue
                if node_role == role and name in node_name:
                    showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
                    box = node.get_extents(Atspi.CoordType.SCREEN)
                    found.append({"name": node_name, "showing": showing,
                                  "x": box.x, "y": box.y, "width": box.width, "height": box.height})
                children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            except gi.repository.GLib.Error:
                continue  # the web view, or a widget that went away meanwhile
            stack.extend(reversed([child for child in children if child is not None]))
    return found


if __name__ == "__main__":
    print(json.dumps(matches(int(sys.argv[1]), sys.argv[2], sys.argv[3])))
