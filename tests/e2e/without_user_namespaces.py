#!/usr/bin/python3
"""Runs the program named by BRENVO_WRAPPED where no user namespace can be made, as in containers that allow none:
in a user namespace of its own (as the same user, seen from outside), whose limit of nested user namespaces is 0.
The program then runs unprivileged, so bubblewrap needs a user namespace, and the kernel refuses it."""
import ctypes
import os
import sys

CLONE_NEWUSER = 0x10000000

uid, gid = os.geteuid(), os.getegid()
# Inside, an ordinary user: root's files stay the program's own, but it holds no privilege.
inner = 1000 if uid == 0 else uid
libc = ctypes.CDLL(None, use_errno=True)
if libc.unshare(CLONE_NEWUSER) != 0:
    sys.exit(f"unshare: {os.strerror(ctypes.get_errno())}")
with open("/proc/self/setgroups", "w") as f:
    f.write("deny")
with open("/proc/self/uid_map", "w") as f:
    f.write(f"{inner} {uid} 1\n")
with open("/proc/self/gid_map", "w") as f:
    f.write(f"{inner} {gid} 1\n")
with open("/proc/sys/user/max_user_namespaces", "w") as f:
    f.write("0\n")
program = os.environ.pop("BRENVO_WRAPPED")
os.execv(program, [program])
