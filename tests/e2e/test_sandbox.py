"""The web process runs in the engine's sandbox: another mount namespace, in which the cashier's files are not there.
Where the sandbox cannot start (no user namespaces, a chroot) the program still runs, and says so once."""
import os
import shutil
import subprocess

import pytest

import harness

WRAPPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "without_user_namespaces.py")

# The page tries the ways a page has to a local file; none may bring back its text.
READ_FILE = r"""
const url = 'file://' + SECRET;
const outcomes = {};
const settle = (p) => Promise.race([p, new Promise((resolve) => setTimeout(() => resolve('no answer'), 3000))]);
(async () => {
  outcomes.fetch = await settle(fetch(url).then((r) => r.text(), (e) => String(e)));
  outcomes.xhr = await settle(new Promise((resolve) => {
    const x = new XMLHttpRequest();
    x.onloadend = () => resolve(x.responseText || `status ${x.status}`);
    try { x.open('GET', url); x.send(); } catch (e) { resolve(String(e)); }
  }));
  outcomes.iframe = await settle(new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.onload = () => { try { resolve(frame.contentDocument.body.textContent); } catch (e) { resolve(String(e)); } };
    frame.src = url;
    document.body.append(frame);
  }));
  outcomes.next = await window.__QUARN_INTERNALS__.invoke('x').then(() => 'resolved', (e) => String(e));
  report(outcomes);
})();
"""

SECRET_TEXT = "the till's secret"


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


@pytest.mark.skipif(not harness.sandbox_can_start(), reason="the sandbox cannot start on this machine")
def test_the_web_process_is_sandboxed_away_from_home(server, launch, bus, home):
    secret = os.path.join(home, "secret.txt")
    with open(secret, "w") as f:
        f.write(SECRET_TEXT)
    server.page("/", "<p>sandbox</p>", f"const SECRET = {secret!r};" + READ_FILE)
    app = launch(bus=bus)
    out = server.report(timeout=30)
    assert out.pop("next") == "Command x not allowed by ACL"
    assert not any(SECRET_TEXT in str(value) for value in out.values()), out

    [web] = harness.web_processes(app.process.pid)
    assert mount_namespace(web) != mount_namespace(app.process.pid)
    # What the web process sees of the file system: nothing of HOME beyond what the engine binds itself, so neither
    # the file nor the login cookies.
    seen_by_web = f"/proc/{web}/root"
    assert os.path.isdir(f"{seen_by_web}/usr/lib")
    assert not os.path.exists(seen_by_web + secret)
    assert not os.path.exists(seen_by_web + os.path.join(home, ".local", "share", "com.brenvo.desktop", "cookies"))
    assert os.path.exists(os.path.join(home, ".local", "share", "com.brenvo.desktop", "cookies"))
    assert harness.NO_SANDBOX_LINE not in app.stderr(keep_sandbox_line=True)
    assert app.stderr() == ""


@pytest.mark.skipif(not os.path.exists("/proc/sys/user/max_user_namespaces"), reason="no user namespace limits here")
def test_without_user_namespaces_the_program_runs_and_says_so_once(server, launch, home):
    server.page("/", "<p>no sandbox</p>", "window.__QUARN_INTERNALS__.invoke('x').catch((e) => report(String(e)));")
    # As an ordinary user there; the graphics library's cache goes to this HOME, not to that user's home directory.
    env = {"XDG_CACHE_HOME": os.path.join(home, ".cache")}
    if harness.sandbox_can_start():
        app = launch(binary=WRAPPER, env={**env, "BRENVO_WRAPPED": harness.BINARY})
    else:
        # Already a place without user namespaces (a chroot, which the kernel refuses them, wrapper included): the
        # program as it is meets the same refusal.
        app = launch(env=env)
    assert server.report(timeout=30) == "Command x not allowed by ACL"
    [web] = harness.web_processes(app.process.pid)
    assert mount_namespace(web) == mount_namespace(app.process.pid)
    lines = [line for line in app.stderr(keep_sandbox_line=True).splitlines() if harness.NO_SANDBOX_LINE in line]
    assert len(lines) == 1, app.stderr(keep_sandbox_line=True)
    assert lines[0].startswith(harness.NO_SANDBOX_LINE + "bwrap: ")
    window = app.window()
    assert app.close(window) == 0


ANSWER = "window.__QUARN_INTERNALS__.invoke('x').catch((e) => report(String(e)));"

# The user directories that the engine binds into the sandbox, each set below a plain file, below a symbolic link,
# and read-only (a read-only mount of its own, which binds root too). Below a file, the engine could not bind it and
# its web process would die: the program runs without the sandbox and says so. Through a link, or read-only, the
# engine binds it: the web process runs in the sandbox.
DIRECTORIES = ["XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"]


def can_mount_privately():
    return os.geteuid() == 0 and shutil.which("unshare") is not None and subprocess.run(
        ["unshare", "-m", "--propagation", "private", "true"], stderr=subprocess.DEVNULL).returncode == 0


@pytest.mark.parametrize("kind", ["below_file", "below_link", "read_only"])
@pytest.mark.parametrize("variable", DIRECTORIES)
def test_an_unusual_user_directory_means_the_sandbox_or_the_line_never_a_dead_web_process(server, launch, home, variable,
                                                                                          kind):
    place = os.path.join(home, "place")
    os.makedirs(os.path.join(place, "real", "dir"))
    os.chmod(os.path.join(place, "real", "dir"), 0o700)
    binary = None
    if kind == "below_file":
        open(os.path.join(place, "file"), "w").close()
        directory = os.path.join(place, "file", "dir")
    elif kind == "below_link":
        os.symlink(os.path.join(place, "real"), os.path.join(place, "link"))
        directory = os.path.join(place, "link", "dir")
    else:
        if not can_mount_privately():
            pytest.skip("no mount namespace of the test's own here")
        directory = os.path.join(place, "real", "dir")
        # The program in a mount namespace of its own, where the directory is a read-only mount.
        binary = os.path.join(home, "read-only")
        with open(binary, "w") as f:
            f.write(f"#!/bin/sh\nexec unshare -m --propagation private sh -c "
                    f"'mount --bind -o ro \"$0\" \"$0\" && exec \"$1\"' {directory} {harness.BINARY}\n")
        os.chmod(binary, 0o755)
    server.page("/", "<p>directories</p>", ANSWER)
    app = launch(env={variable: directory}, binary=binary)
    assert server.report(timeout=30) == "Command x not allowed by ACL"
    [web] = harness.web_processes(app.process.pid)
    sandboxed = mount_namespace(web) != mount_namespace(app.process.pid)
    lines = [line for line in app.stderr(keep_sandbox_line=True).splitlines() if harness.NO_SANDBOX_LINE in line]
    assert (sandboxed and lines == []) or (not sandboxed and len(lines) == 1), (sandboxed, app.stderr(keep_sandbox_line=True))
    if harness.sandbox_can_start():
        assert sandboxed == (kind != "below_file"), lines
        if kind == "below_file":
            assert lines == [f"{harness.NO_SANDBOX_LINE}{directory}: Not a directory"]
    assert app.process.poll() is None


# A server that offers only its abstract socket: the web process in its own network namespace could not open it, so
# the program runs without the sandbox and says why, and the window and the page work.
def test_an_x_server_on_its_abstract_socket_alone_gets_a_window_and_a_page(server, launch):
    display = harness.Xvfb(abstract_only=True)
    app = None
    try:
        assert not os.path.exists(f"/tmp/.X11-unix/X{display.name[1:]}")
        server.page("/", "<p>abstract</p>", ANSWER)
        app = launch(display=display)
        window = app.window()
        assert server.report(timeout=30) == "Command x not allowed by ACL"
        [web] = harness.web_processes(app.process.pid)
        lines = [line for line in app.stderr(keep_sandbox_line=True).splitlines() if harness.NO_SANDBOX_LINE in line]
        if mount_namespace(web) == mount_namespace(app.process.pid):
            # Where the sandbox cannot start at all, that is the reason given first.
            assert len(lines) == 1, lines
            if harness.sandbox_can_start():
                assert f"DISPLAY {display.name}: no socket" in lines[0], lines
        else:
            assert lines == []
        assert app.close(window) == 0
    finally:
        if app is not None:
            app.stop()  # and its connection to this display, before the display goes
        display.stop()
