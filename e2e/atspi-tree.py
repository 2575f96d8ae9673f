#!/usr/bin/python3
"""Prints, as JSON, the accessibility tree that a running program exposes over AT-SPI: one entry
per accessible with its role, name, description, depth and the object attributes a screen reader
reads for landmarks, headings and live regions. Debian's python3-gi with gir1.2-atspi-2.0; the
session bus and the accessibility bus come from the environment.

usage: atspi-tree.py PID
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

KEPT_ATTRIBUTES = ("xml-roles", "level", "container-live", "live", "tag")
MAX_NODES = 20000


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(root):
    nodes = []
    stack = [(root, 0)]
    while stack and len(nodes) < MAX_NODES:
        node, depth = stack.pop()
        try:
            attributes = node.get_attributes() or {}
            entry = {
                "role": node.get_role_name(),
                "name": node.get_name() or "",
                "description": node.get_description() or "",
                "depth": depth,
                "attributes": {key: attributes[key] for key in KEPT_ATTRIBUTES if key in attributes},
            }
            count = node.get_child_count()
        except Exception as error:  # an accessible that went away while being read
            nodes.append({"role": "gone", "name": str(error), "description": "", "depth": depth, "attributes": {}})
            continue
        nodes.append(entry)
        children = []
        for index in range(count):
            child = node.get_child_at_index(index)
            if child is not None:
                children.append((child, depth + 1))
        stack.extend(reversed(children))
    return nodes


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        print("usage: atspi-tree.py PID", file=sys.stderr)
        return 2
    app = application_of(int(sys.argv[1]))
    if app is None:
        print(f"No accessible application with process id {sys.argv[1]} on the accessibility bus", file=sys.stderr)
        return 1
    json.dump(walk(app), sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
