"""The application directory on a minimal Debian 12 that has only the host packages that the README names: it starts
and stays up; without one of them, AppRun names it in one line. The root (minimal_host.py) shares this machine's
network: the X display and the stand-in for the hosted app are this machine's.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

import pytest

import minimal_host

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from test_appdir import silence_wav  # noqa: E402

RUNNER = os.path.join(minimal_host.HERE, "minimal-host-run")
APPDIR = os.path.realpath(os.environ.get("BRENVO_APPDIR", ""))
INSIDE = "/opt/Brenvo.AppDir"


def missing_requirement():
    if not os.path.isfile(os.path.join(APPDIR, "AppRun")):
        return "Brenvo.AppDir is not built (cmake --build <build> --target appdir)"
    return minimal_host.missing_requirement()


pytestmark = pytest.mark.skipif(missing_requirement() is not None, reason=f"minimal host: {missing_requirement()}")


@pytest.fixture(scope="module")
def root():
    try:
        return minimal_host.minimal_root()
    except RuntimeError as error:
        pytest.fail(str(error))


@pytest.fixture
def scratch():
    path = tempfile.mkdtemp(prefix="brenvo-minimal-host-", dir="/var/tmp")
    yield path
    shutil.rmtree(path, ignore_errors=True)


def inside(root, scratch, command, remove=(), display=None):
    """The command line that runs command in a throw-away copy of the root, as a cashier's session would."""
    env = ["HOME=/root", "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "LIBGL_ALWAYS_SOFTWARE=1",
           # No session bus: nothing on this minimal machine offers one.
           "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"]
    if display:
        env.append(f"DISPLAY={display.name}")
    return [RUNNER, root, APPDIR, scratch, " ".join(remove), *env, *command]


def test_the_directory_starts_and_stays_up_with_only_the_readme_packages(root, scratch, tmp_path):
    # A plain ldd in the root tells the truth: nothing is missing, and the bundled libraries come from the bundle.
    ldd = subprocess.run(inside(root, scratch + "/ldd", ["ldd", f"{INSIDE}/usr/bin/brenvo-desktop"]),
                         capture_output=True, text=True, timeout=60)
    assert ldd.returncode == 0 and "not found" not in ldd.stdout, ldd.stdout + ldd.stderr
    for library in ("libwebkit2gtk-4.1.so.0", "libgtk-3.so.0", "libharfbuzz.so.0", "libglib-2.0.so.0"):
        assert re.search(rf"{re.escape(library)} => {INSIDE}/\S*/{re.escape(library)} ", ldd.stdout), library

    display = harness.Xvfb()
    server = harness.AppServer()
    app = None
    try:
        # The page plays a short sound (on a host with neither ALSA nor a sound server), reports, and reports again
        # a few seconds later: the web process draws and lives on.
        server.routes["/silence.wav"] = (200, {"Content-Type": "audio/wav"}, silence_wav())
        server.page("/", "<p>minimal host</p>", """
            const audio = new Audio('/silence.wav');
            audio.muted = true;
            audio.onended = () => report({ audio: 'ended' });
            audio.onerror = () => report({ audio: 'error ' + (audio.error && audio.error.message) });
            audio.play().catch((error) => report({ audio: String(error) }));
            setTimeout(() => requestAnimationFrame(() => report({ later: true })), 3000);
        """)
        # harness.App starts one program: a script that starts it in the root.
        start = tmp_path / "start"
        start.write_text("#!/bin/sh\nexec " + shlex.join(inside(root, scratch + "/run", [f"{INSIDE}/AppRun"],
                                                                    display=display)) + "\n")
        start.chmod(0o755)
        app = harness.App(display, str(tmp_path), binary=str(start))
        window = app.window(timeout=60)
        assert harness.window_title(app.x(), window) == harness.TITLE
        assert server.report(timeout=60) == {"audio": "ended"}
        assert server.report(timeout=30) == {"later": True}
        time.sleep(1)
        assert app.process.poll() is None, app.stderr()
        for sign in ("error while loading shared libraries", "Couldn't open", "this computer lacks"):
            assert sign not in app.stderr(), app.stderr()
        assert app.close(window, timeout=30) == 0, app.stderr()
    finally:
        if app:
            app.stop()
        server.stop()
        display.stop()


@pytest.mark.parametrize("package", minimal_host.readme_packages())
def test_without_a_readme_package_apprun_names_it_in_one_line(root, scratch, package):
    result = subprocess.run(inside(root, scratch, [f"{INSIDE}/AppRun"], remove=[package]),
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 1 and result.stdout == "", result.stderr
    lines = result.stderr.splitlines()
    assert len(lines) == 1, result.stderr
    assert re.fullmatch(rf"Brenvo: this computer lacks {re.escape(package)} \(\S+\.so\.\d+\)(, {re.escape(package)} "
                        rf"\(\S+\.so\.\d+\))*; install it with: sudo apt install {re.escape(package)}", lines[0]), lines[0]
