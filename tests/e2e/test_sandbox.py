"""The web process runs in the engine's sandbox: another mount namespace, in which the cashier's files are not there.
Where the sandbox cannot start (no user namespaces, a chroot) the program still runs, and says so once."""
import os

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
