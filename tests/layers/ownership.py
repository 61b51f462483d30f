#!/usr/bin/env python3
"""Fails on an owning raw `new` or `delete`, or a detached thread, in the program's code: every lifetime there is
owned (GRef, unique_ptr, the destroy notify of GLib's destroyOwned) and every thread is joined. Comments and string
literals are not code; `= delete` declarations are not deletes. Prints file and line of each."""
import re
import sys
from pathlib import Path

FOLDERS = ("base", "config", "bridge", "shell", "src", "packaging", "tools")
RULES = (
    (re.compile(r"(?<![\w.>])\bnew\b\s*(\(|[A-Za-z_:])"), "raw new"),
    (re.compile(r"(?<![\w.>])\bdelete\b(?!\s*;)"), "raw delete"),
    (re.compile(r"\.\s*detach\s*\(\s*\)"), "detached thread"),
)
TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|R"(?P<delim>[^(]*)\(.*?\)(?P=delim)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_only(text):
    """The text with comments and literals blanked, newlines kept so that line numbers stay."""
    return TOKENS.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def findings(root):
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".c", ".cpp"):
                continue
            lines = code_only(path.read_text(errors="replace")).split("\n")
            for number, line in enumerate(lines, 1):
                for rule, what in RULES:
                    if rule.search(line):
                        found.append(f"{path.relative_to(root).as_posix()}:{number}: {what}")
    return found


def main():
    found = findings(Path(sys.argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
