#!/usr/bin/python3
"""Runs a command on a private Xvfb of its own: with_display.py <width> <height> <command> [argument...]

Xvfb picks a free display number itself (-displayfd), so test runs side by side on one machine never take the same
one; xvfb-run -a guesses from the lock files in /tmp, which neither a concurrent run nor a root that shares the
host's X sockets but not its /tmp can be sure of."""
import os
import subprocess
import sys

import harness


def main():
    width, height, command = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    display = harness.Xvfb(width, height)
    try:
        status = subprocess.run(command, env={**os.environ, "DISPLAY": display.name}).returncode
    finally:
        display.stop()
    # A command ended by a signal fails as the shell reports it.
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    sys.exit(main())
