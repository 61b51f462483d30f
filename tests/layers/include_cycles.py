#!/usr/bin/env python3
"""Fails when a unit (a header and its source, shell/web_view.h and shell/web_view.cpp) reaches its own header back
through the headers it includes: each unit of the program must sit above the units it includes, and a cycle, such
as a view that names its window while the window names the view, breaks that. Prints each cycle found."""
import re
import sys
from pathlib import Path

FOLDERS = ("base", "config", "bridge", "shell", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def units(root):
    """unit name -> the units whose headers it includes (names as the include root spells them, no extension)."""
    graph = {}
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            unit = path.relative_to(root).with_suffix("").as_posix()
            edges = graph.setdefault(unit, set())
            for header in INCLUDE.findall(path.read_text(errors="replace")):
                included = str(Path(header).with_suffix("").as_posix())
                if included != unit and (root / header).is_file():
                    edges.add(included)
    return graph


def cycles(graph):
    found, state, stack = [], {}, []

    def visit(unit):
        state[unit] = "open"
        stack.append(unit)
        for included in sorted(graph.get(unit, ())):
            if state.get(included) == "open":
                found.append(stack[stack.index(included):] + [included])
            elif included not in state:
                visit(included)
        stack.pop()
        state[unit] = "done"

    for unit in sorted(graph):
        if unit not in state:
            visit(unit)
    return found


def main():
    root = Path(sys.argv[1])
    found = cycles(units(root))
    for cycle in found:
        print("include cycle: " + " -> ".join(cycle))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
