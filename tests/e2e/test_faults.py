"""The program under faults around it: its web process dies, no session bus or portal, a data home it cannot write,
no Downloads folder, a full disk during a download, and a hard kill right after the page stored its session."""
import contextlib
import os
import shutil
import signal
import subprocess
import threading
import time

import pytest

import harness

REFUSED = "Command plugin:window|set_title not allowed by ACL"

# What the bridge answers to a call that it refuses.
ASK_BRIDGE = """
const askBridge = async () => {
  try {
    await window.__QUARN_INTERNALS__.invoke('plugin:window|set_title', { title: 'x' });
    return 'resolved';
  } catch (e) {
    return String(e);
  }
};
"""

# The page says that it loaded, and whether the bridge still answers.
LOADED = ASK_BRIDGE + """
(async () => report({ loaded: location.pathname, bridge: await askBridge() }))();
"""


def test_killed_web_process_leaves_the_window_up_and_the_page_comes_back(server, launch):
    server.page("/", "<h1>Caixa</h1>", LOADED)
    app = launch()
    window = app.window()
    assert server.report() == {"loaded": "/", "bridge": REFUSED}
    (web,) = harness.web_processes(app.process.pid)
    os.kill(web, signal.SIGKILL)
    # The page is loaded again in a new web process, with the bridge; the cashier only sees it reload.
    assert server.report(timeout=30) == {"loaded": "/", "bridge": REFUSED}
    assert app.process.poll() is None
    assert harness.find_window(app.x(), harness.TITLE) is not None
    assert harness.web_processes(app.process.pid) not in ([], [web])
    assert app.close(window) == 0


SALE_FORM = """
<form method="post" action="/venda"><input name="sale" value="42"></form>
<script>document.forms[0].submit();</script>
"""


def test_a_page_that_came_from_a_form_comes_back_without_sending_the_form_again(server, launch):
    server.routes["/"] = (200, {"Content-Type": "text/html; charset=utf-8"}, SALE_FORM)

    # A long receipt, scrolled: the engine then keeps the form data in the page's history entry, and a reload of
    # that entry would post it again.
    def sale(handler, method, body):
        html = f"<!DOCTYPE html><script>{harness.REPORT_JS}</script><h1>Venda</h1><div style='height: 5000px'>Recibo</div>" \
               f"<script>scrollTo(0, 1000); report({{ loaded: location.pathname, method: '{method}' }});</script>"
        return 200, {"Content-Type": "text/html; charset=utf-8"}, html

    server.routes["/venda"] = sale
    app = launch()
    app.window()
    assert server.report() == {"loaded": "/venda", "method": "POST"}
    time.sleep(1 * harness.TIMEOUT_SCALE)
    (web,) = harness.web_processes(app.process.pid)
    os.kill(web, signal.SIGKILL)
    # The sale page comes back, asked for with GET: the form is not submitted a second time.
    assert server.report(timeout=30) == {"loaded": "/venda", "method": "GET"}
    posts = [(path, body) for method, path, _, body in server.requests if method == "POST" and path == "/venda"]
    assert posts == [("/venda", b"sale=42")]
    assert app.process.poll() is None


# The page asks the bridge again and again, so that a call made after the bus went away can be seen to settle.
ASKING = ASK_BRIDGE + """
let calls = 0;
const ask = async () => {
  report({ call: ++calls, bridge: await askBridge() });
  setTimeout(ask, 200);
};
ask();
"""


def test_losing_the_session_bus_leaves_the_program_running(server, launch, bus):
    server.page("/", "<p>caixa</p>", ASKING)
    app = launch(bus=bus)
    window = app.window()
    assert server.report()["bridge"] == REFUSED
    bus.stop()
    # GIO's default would end the program at once when the bus closes; give it the time to.
    time.sleep(2 * harness.TIMEOUT_SCALE)
    assert app.process.poll() is None
    last = 0
    while not server.reports.empty():
        last = max(last, server.reports.get().get("call", 0))
    answer = server.report(match=lambda value: value.get("call", 0) > last)
    assert answer["bridge"] == REFUSED
    # The window still takes requests: the close button ends the program normally.
    assert app.close(window) == 0


@pytest.mark.parametrize("situation", ["no-bus", "bus-without-portal"])
def test_without_bus_or_portal_the_page_loads_and_the_bridge_answers(server, launch, bus, situation):
    server.page("/", "<p>caixa</p>", LOADED)
    app = launch(bus=None if situation == "no-bus" else bus)
    assert server.report() == {"loaded": "/", "bridge": REFUSED}
    assert harness.without_engine_bus_warnings(app.stderr()) == ""


SESSION_PAGE = """
(async () => {
  const before = { cookie: document.cookie, stored: localStorage.getItem('caixa') };
  if (location.search === '?set') {
    document.cookie = 'sessao=abc123; Max-Age=86400; Path=/';
    localStorage.setItem('caixa', 'aberto');
  }
  report(before);
})();
"""


def test_unwritable_data_home_still_shows_the_app(server, launch, home):
    # A regular file where the data home should be: not even root can create the store there.
    blocker = os.path.join(home, "blocked")
    with open(blocker, "w") as f:
        f.write("")
    server.page("/", "<p>caixa</p>", LOADED)
    app = launch(env={"XDG_DATA_HOME": os.path.join(blocker, "share")})
    app.window()
    assert server.report() == {"loaded": "/", "bridge": REFUSED}
    assert app.process.poll() is None


def write_user_dirs(home, downloads):
    config = os.path.join(home, ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write(f'XDG_DOWNLOAD_DIR="{downloads}"\n')


DOWNLOAD_PAGE = """
const a = document.createElement('a');
a.href = '/files/relatorio.pdf';
a.download = 'relatorio.pdf';
document.body.appendChild(a);
a.click();
report({ clicked: true });
"""


def serve_file(server, size):
    content = bytes(range(256)) * (size // 256)
    server.routes["/files/relatorio.pdf"] = (200, {"Content-Type": "application/pdf",
                                                  "Content-Disposition": 'attachment; filename="relatorio.pdf"'}, content)
    return content


def wait_for(predicate, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return False


def test_download_when_the_downloads_folder_does_not_exist_lands_whole_in_home(server, launch, home):
    downloads = os.path.join(home, "Downloads")
    write_user_dirs(home, downloads)
    content = serve_file(server, 64 * 1024)
    server.page("/", "<p>download</p>", DOWNLOAD_PAGE)
    app = launch()
    server.report()
    target = os.path.join(home, "relatorio.pdf")
    assert wait_for(lambda: os.path.exists(target) and os.path.getsize(target) == len(content)), os.listdir(home)
    with open(target, "rb") as f:
        assert f.read() == content
    assert not os.path.exists(downloads)
    assert app.process.poll() is None


@contextlib.contextmanager
def small_tmpfs(path, size):
    os.makedirs(path, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path], check=True)
    try:
        yield path
    finally:
        subprocess.run(["umount", "-l", path], check=False)


class DirectoryWatch:
    """Notes every name that appears in a directory, polling fast in the background."""

    def __init__(self, path):
        self.path, self.seen, self._stop = path, set(), threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            with contextlib.suppress(OSError):
                self.seen.update(os.listdir(self.path))
            time.sleep(0.001)

    def stop(self):
        self._stop.set()
        self._thread.join()


def free_and_empty(path):
    stat = os.statvfs(path)
    return not os.listdir(path) and stat.f_bfree == stat.f_blocks


@pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("mount"), reason="needs root to mount a small tmpfs")
def test_full_disk_during_a_download_leaves_no_half_file(server, launch, home):
    downloads = os.path.join(home, "Downloads")
    write_user_dirs(home, downloads)
    serve_file(server, 8 * 1024 * 1024)
    server.page("/", "<p>download</p>", DOWNLOAD_PAGE)
    with small_tmpfs(downloads, "1m"):
        watch = DirectoryWatch(downloads)
        app = launch()
        server.report()
        # The download started writing, hit the full disk, and its file went away again.
        assert wait_for(lambda: watch.seen and free_and_empty(downloads), timeout=30), (watch.seen, os.listdir(downloads))
        watch.stop()
        assert app.process.poll() is None
        app.stop()

        # A small download afterwards gets the plain name: nothing was left under it.
        content = serve_file(server, 64 * 1024)
        app = launch()
        server.report()
        target = os.path.join(downloads, "relatorio.pdf")
        assert wait_for(lambda: os.path.exists(target) and os.path.getsize(target) == len(content))
        assert os.listdir(downloads) == ["relatorio.pdf"]
        app.stop()


def kill_program_only(app):
    """SIGKILL to the program's own process, as `kill -9 <pid>` does; its web and network processes notice and end."""
    os.kill(app.process.pid, signal.SIGKILL)
    app.process.wait(10)
    group = app.process.pid
    assert wait_for(lambda: not _group_alive(group), timeout=15), "the engine's processes outlived the program"


def _group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False


@pytest.mark.parametrize("wait_after_set", [0.0, 1.5])
def test_sigkill_after_the_page_stored_its_session(server, launch, wait_after_set):
    server.page("/", "<p>caixa</p>", SESSION_PAGE.replace("location.search === '?set'", "true"))
    app = launch()
    assert server.report() == {"cookie": "", "stored": None}
    time.sleep(wait_after_set)
    kill_program_only(app)

    server.page("/", "<p>caixa</p>", SESSION_PAGE.replace("location.search === '?set'", "false"))
    app = launch()
    assert server.report() == {"cookie": "sessao=abc123", "stored": "aberto"}


def test_sigkill_of_all_processes_at_once_keeps_the_cookie(server, launch):
    # As a power cut does: the program and the engine's processes go together. The cookie jar is written when the
    # cookie is set; local storage is batched by the engine and may be lost (the README says how much).
    server.page("/", "<p>caixa</p>", SESSION_PAGE.replace("location.search === '?set'", "true"))
    app = launch()
    assert server.report() == {"cookie": "", "stored": None}
    os.killpg(app.process.pid, signal.SIGKILL)
    app.process.wait(10)
    assert wait_for(lambda: not _group_alive(app.process.pid), timeout=15)

    server.page("/", "<p>caixa</p>", SESSION_PAGE.replace("location.search === '?set'", "false"))
    app = launch()
    assert server.report()["cookie"] == "sessao=abc123"
