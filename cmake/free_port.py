#!/usr/bin/python3
"""Prints a TCP port of 127.0.0.1 that nothing listens on: the port given, while it is still free, else a new one.

    free_port.py [port]

New ports are drawn at random below the kernel's range for outgoing connections: a connection that this machine
opens never takes one, and two builds that pick at the same moment are unlikely to meet.
"""
import random
import socket
import sys

LOWEST = 20000


def is_free(port):
    with socket.socket() as probe:
        # As the test server binds: a socket of its last run that lingers in TIME_WAIT does not count.
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
        return True


def outgoing_range_start():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def main():
    if len(sys.argv) > 1 and sys.argv[1].isdigit() and 0 < int(sys.argv[1]) < 65536 and is_free(int(sys.argv[1])):
        print(sys.argv[1])
        return
    end = outgoing_range_start()
    for _ in range(200 if end - LOWEST >= 1000 else 0):
        port = random.randrange(LOWEST, end)
        if is_free(port):
            print(port)
            return
    # The kernel's choice, when the range below its own is small or full.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        print(probe.getsockname()[1])


if __name__ == "__main__":
    main()
