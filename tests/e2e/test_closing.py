"""Closing the window asks the page first: its beforeunload, pagehide and unload handlers run and the requests they send
reach the server; a page that asks to stay keeps the window until the cashier answers the engine's question; a page
that hangs does not keep the program from ending."""
import os
import shutil
import subprocess
import tempfile
import time

import pytest

import harness

# The program's own limits: a page that does not answer a close within 5 s is closed all the same, and requests sent
# while the page closes get 2 s to leave.
PAGE_CLOSE_LIMIT = 5
REQUEST_GRACE = 2

SAVING_PAGE = """
const save = (from) => fetch('/saved?from=' + from, { method: 'POST', body: 'open sale 42', keepalive: true });
addEventListener('beforeunload', () => save('beforeunload'));
addEventListener('pagehide', () => save('pagehide'));
addEventListener('unload', () => { save('unload'); navigator.sendBeacon('/saved?from=beacon', 'cashier out'); });
report('ready');
"""


def saved(server):
    return [path.split("from=", 1)[1] for method, path, _, _ in server.requests if path.startswith("/saved")]


def serve_saved(server):
    server.routes["/saved"] = (204, {}, b"")


def test_the_page_saves_before_the_window_goes_and_the_program_ends_with_zero(server, launch):
    serve_saved(server)
    server.page("/", "<p>sale</p>", SAVING_PAGE)
    app = launch()
    window = app.window()
    assert server.report() == "ready"
    assert app.close(window) == 0
    # Each handler ran once, and what it sent reached the server before the program ended (the server's threads may
    # still be reading the last of it).
    deadline = time.monotonic() + 5 * harness.TIMEOUT_SCALE
    while len(saved(server)) < 4 and time.monotonic() < deadline:
        time.sleep(0.1)
    assert sorted(saved(server)) == ["beacon", "beforeunload", "pagehide", "unload"]
    assert [body for _, path, _, body in server.requests if path.startswith("/saved?from=unload")] == [b"open sale 42"]


def test_a_page_that_sends_nothing_ends_the_program_at_once(server, launch):
    server.page("/", "<p>idle</p>", "report('ready');")
    app = launch()
    window = app.window()
    assert server.report() == "ready"
    started = time.monotonic()
    assert app.close(window) == 0
    # No grace for requests when there are none: well below the 2 s it would add (a loose bound on a loaded machine).
    assert time.monotonic() - started < REQUEST_GRACE * harness.TIMEOUT_SCALE + 1.5


@pytest.fixture(scope="module")
def portuguese():
    """The environment of a Brazilian till: LANG pt_BR.UTF-8, with the locale compiled here when the system lacks it."""
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if "pt_BR.utf8" in locales:
        yield {"LANG": "pt_BR.UTF-8"}
        return
    directory = tempfile.mkdtemp(prefix="brenvo-locale-")
    try:
        subprocess.run(["localedef", "-i", "pt_BR", "-f", "UTF-8", os.path.join(directory, "pt_BR.UTF-8")],
                       check=True, capture_output=True)
        yield {"LANG": "pt_BR.UTF-8", "LOCPATH": directory}
    finally:
        shutil.rmtree(directory, ignore_errors=True)


ASKING_PAGE = """
addEventListener('beforeunload', (event) => {
  fetch('/saved?from=beforeunload', { method: 'POST', body: 'x', keepalive: true });
  event.preventDefault();
  event.returnValue = 'A venda em aberto será perdida.';
});
addEventListener('unload', () => fetch('/saved?from=unload', { method: 'POST', body: 'x', keepalive: true }));
addEventListener('click', () => report('clicked'));
report('ready');
"""


def ask_to_close(app, window, server, times_asked):
    """Asks the window to close until the page has been asked for the given time (a request may go unanswered
    without a window manager; while the page asks its question, further requests change nothing)."""
    deadline = time.monotonic() + 20 * harness.TIMEOUT_SCALE
    while saved(server).count("beforeunload") < times_asked:
        assert time.monotonic() < deadline, "the page was not asked"
        app.request_close(window)
        time.sleep(1)


def engine_catalogues(pid):
    """The engine's message catalogues that the program has read."""
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if line.rstrip().endswith("WebKitGTK-4.1.mo")}


def test_a_page_that_asks_to_stay_keeps_the_window_until_the_cashier_answers(server, launch, portuguese):
    serve_saved(server)
    server.page("/", "<p>venda aberta</p>", ASKING_PAGE)
    app = launch(env=portuguese)
    window = app.window()
    assert server.report() == "ready"
    # The engine asks only on a page that the cashier has used.
    harness.xdotool(app.display, "mousemove", "--window", window.id, 200, 200, "click", 1)
    assert server.report() == "clicked"

    ask_to_close(app, window, server, 1)
    # The question stays for as long as the cashier takes, past the limit for a page that does not answer.
    time.sleep(PAGE_CLOSE_LIMIT + 1.5)
    assert app.process.poll() is None
    assert harness.find_window(app.x(), harness.TITLE) is not None
    assert saved(server) == ["beforeunload"]
    # The engine's question is in Portuguese under pt_BR: it read its Brazilian catalogue for it.
    assert any("/pt_BR/" in path for path in engine_catalogues(app.process.pid))

    # "Permanecer na página" (Escape): the window stays and the page works as before.
    harness.xdotool(app.display, "key", "Escape")
    harness.xdotool(app.display, "mousemove", "--window", window.id, 200, 200, "click", 1)
    assert server.report() == "clicked"
    assert app.process.poll() is None and saved(server) == ["beforeunload"]

    # Asked again, "Sair da página" (Enter, the default answer): the page unloads and the program ends.
    ask_to_close(app, window, server, 2)
    harness.xdotool(app.display, "key", "Return")
    assert app.wait(20) == 0
    assert saved(server) == ["beforeunload", "beforeunload", "unload"]


def hanging_page(handler):
    return f"""
addEventListener('{handler}', () => {{
  fetch('/saved?from={handler}', {{ method: 'POST', body: 'x', keepalive: true }});
  for (;;) {{}}
}});
report('{handler}');
"""


def test_a_page_that_hangs_while_it_closes_does_not_keep_the_program(server, launch, home, request):
    # Two programs at once, to wait out the limit once: one whose page hangs before it agrees, one after.
    serve_saved(server)
    handlers = ["beforeunload", "unload"]
    pages = [harness.page_html("<p>hung</p>", hanging_page(handler)) for handler in handlers]
    server.routes["/"] = lambda request, method, body: (200, {"Content-Type": "text/html"}, pages.pop(0))
    apps = {}
    # A short HOME: the engine's sockets live below it.
    homes = [home, tempfile.mkdtemp(prefix="brenvo-home-")]
    request.addfinalizer(lambda: shutil.rmtree(homes[1], ignore_errors=True))
    for handler, handler_home in zip(handlers, homes):
        app = launch(home=handler_home)
        apps[handler] = (app, app.window())
        assert server.report() == handler
    started = time.monotonic()
    for app, window in apps.values():
        app.request_close(window)
    for handler, (app, window) in apps.items():
        # close() asks again each second, as a lost request would otherwise fail the test; a page that is closing
        # is not asked twice.
        assert app.close(window, PAGE_CLOSE_LIMIT + REQUEST_GRACE + 15) == 0, handler
        took = time.monotonic() - started
        assert took >= PAGE_CLOSE_LIMIT - 0.5, f"{handler}: closed after {took:.1f} s, before the limit"
    # What the pages sent before they hung still went out, and the engine's processes ended with the programs.
    assert sorted(saved(server)) == handlers
    deadline = time.monotonic() + 10 * harness.TIMEOUT_SCALE
    for app, _ in apps.values():
        while session_processes(app.process.pid):
            assert time.monotonic() < deadline, f"left running: {session_processes(app.process.pid)}"
            time.sleep(0.2)


def session_processes(session):
    """The processes of the program's session (it is started as a session leader), itself gone."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[3]) == session and fields[0] != "Z":
                found.append(int(entry))
    return found
