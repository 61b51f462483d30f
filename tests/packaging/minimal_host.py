"""A minimal Debian 12 root with only the host packages that the README names for the application directory.

It is made once with debootstrap (minbase and those packages, from this machine's Debian mirror) and kept in
/var/tmp/brenvo-minimal-host (BRENVO_MINIMAL_HOST_CACHE overrides it), one root per package list and mirror; runs
work on throw-away overlays of it (minimal-host-run). Making it needs root, debootstrap, unshare and overlayfs.

Run as a program, it makes the root (CTest does so before the tests, which then need not wait for it); it exits
with status 77 when this machine cannot.
"""
import fcntl
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, "..", "..", "README.md")
CACHE = os.environ.get("BRENVO_MINIMAL_HOST_CACHE", "/var/tmp/brenvo-minimal-host")
SUITE = "bookworm"
SKIP = 77


def missing_requirement():
    """Why this machine cannot make or enter the root, or None."""
    if os.geteuid() != 0:
        return "needs root (debootstrap, mounts and chroot)"
    if not shutil.which("debootstrap", path="/usr/sbin:/sbin:" + os.environ.get("PATH", "")):
        return "needs debootstrap (apt install debootstrap)"
    if not shutil.which("unshare"):
        return "needs unshare (util-linux)"
    with open("/proc/filesystems") as f:
        if "overlay" not in f.read():
            return "needs overlayfs"
    return None


def readme_packages():
    """The host packages of the README's install line for the application directory."""
    with open(README) as f:
        lines = re.findall(r"^    sudo apt install ((?:lib\S+ ?)+)$", f.read(), re.M)
    if len(lines) != 1:
        raise ValueError(f"the README should have one 'sudo apt install lib...' line, not {lines}")
    return lines[0].split()


def debian_mirror():
    """The Debian archive that this machine's apt uses (asked without downloading anything)."""
    lists = tempfile.mkdtemp(prefix="brenvo-apt-lists-")
    try:
        out = subprocess.run(["apt-get", "-o", f"Dir::State::Lists={lists}", "--print-uris", "update"],
                             capture_output=True, text=True).stdout
    finally:
        shutil.rmtree(lists, ignore_errors=True)
    match = re.search(rf"'(\S+/)dists/{SUITE}/InRelease'", out)
    return match.group(1) if match else "http://deb.debian.org/debian/"


def minimal_root(packages=None):
    """The root's path, made now if it is not there yet. Raises RuntimeError when debootstrap fails."""
    packages = packages or readme_packages()
    mirror = debian_mirror()
    key = f"suite={SUITE} variant=minbase include={','.join(sorted(packages))} mirror={mirror}"
    folder = os.path.join(CACHE, hashlib.sha256(key.encode()).hexdigest()[:16])
    root = os.path.join(folder, "root")
    stamp = os.path.join(folder, "stamp")
    os.makedirs(os.path.join(CACHE, "debs"), exist_ok=True)
    os.makedirs(folder, exist_ok=True)
    # Other test runs on this machine may make or use the same root at the same time.
    with open(os.path.join(CACHE, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isfile(stamp):
            with open(stamp) as f:
                if f.read() == key:
                    return root
        new = root + ".new"
        shutil.rmtree(new, ignore_errors=True)
        log = os.path.join(folder, "debootstrap.log")
        with open(log, "w") as output:
            result = subprocess.run(
                ["debootstrap", "--variant=minbase", f"--include={','.join(packages)}",
                 f"--cache-dir={os.path.join(CACHE, 'debs')}", SUITE, new, mirror],
                stdout=output, stderr=subprocess.STDOUT, env={**os.environ, "PATH": "/usr/sbin:/usr/bin:/sbin:/bin"})
        if result.returncode != 0:
            with open(log) as f:
                raise RuntimeError(f"debootstrap failed ({log}):\n" + "".join(f.readlines()[-20:]))
        shutil.rmtree(root, ignore_errors=True)
        os.rename(new, root)
        with open(stamp, "w") as f:
            f.write(key)
        return root


if __name__ == "__main__":
    reason = missing_requirement()
    if reason:
        print(f"minimal host: skipped: {reason}")
        sys.exit(SKIP)
    try:
        print(f"minimal host: {minimal_root()}")
    except RuntimeError as error:
        print(f"minimal host: {error}", file=sys.stderr)
        sys.exit(1)
