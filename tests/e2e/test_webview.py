"""The web view in the real program: the persistent data store, new windows, page-initiated close, the back button."""
import os
import stat
import time

import pytest

import harness

STORE_PAGE = """
const stored = localStorage.getItem('till');
report({ stored, cookie: document.cookie });
if (stored === null) {
  localStorage.setItem('till', 'caixa-7');
  document.cookie = 'session=abc123; max-age=86400; path=/';
  // The engine writes local storage about 500 ms after a change.
  setTimeout(() => report({ set: true }), 1500);
}
"""


def launch_and_close(launch, server, **kwargs):
    app = launch(**kwargs)
    window = app.window()
    first = server.report()
    if first.get("stored") is None:
        assert server.report() == {"set": True}
    assert app.close(window) == 0
    return first


def test_local_storage_and_cookies_survive_a_restart(server, launch, home):
    server.page("/", "<p>store</p>", STORE_PAGE)
    assert launch_and_close(launch, server) == {"stored": None, "cookie": ""}
    store = os.path.join(home, ".local", "share", "com.brenvo.desktop")
    assert os.path.isfile(os.path.join(store, "cookies"))
    assert "session" in open(os.path.join(store, "cookies")).read()
    # Session cookies of the till live here: the program makes the directory private.
    assert stat.S_IMODE(os.stat(store).st_mode) == 0o700
    assert launch_and_close(launch, server) == {"stored": "caixa-7", "cookie": "session=abc123"}


@pytest.mark.parametrize("jar", ["none", "0644"])
def test_a_store_made_open_is_private_after_start_and_stays_so(server, launch, home, jar):
    # Made earlier by hand, an installer or a backup: readable by every local user, as is its jar when there is one.
    store = os.path.join(home, ".local", "share", "com.brenvo.desktop")
    cookies = os.path.join(store, "cookies")
    os.makedirs(store)
    os.chmod(store, 0o755)
    if jar != "none":
        with open(cookies, "w") as f:
            f.write("# Netscape HTTP Cookie File\n")
        os.chmod(cookies, int(jar, 8))
    server.page("/", "<p>store</p>", STORE_PAGE)
    launch_and_close(launch, server)
    # The engine rewrote the jar with the new cookie, and kept its mode.
    assert "session" in open(cookies).read()
    assert stat.S_IMODE(os.stat(store).st_mode) == 0o700
    assert stat.S_IMODE(os.stat(cookies).st_mode) == 0o600


def test_an_absolute_xdg_data_home_holds_the_store_and_a_relative_one_is_ignored(server, launch, home, tmp_path):
    server.page("/", "<p>store</p>", STORE_PAGE)
    data_home = str(tmp_path / "data")
    launch_and_close(launch, server, env={"XDG_DATA_HOME": data_home})
    assert os.path.isfile(os.path.join(data_home, "com.brenvo.desktop", "cookies"))
    assert not os.path.exists(os.path.join(home, ".local", "share", "com.brenvo.desktop"))

    launch_and_close(launch, server, env={"XDG_DATA_HOME": "relative/data"})
    assert os.path.isfile(os.path.join(home, ".local", "share", "com.brenvo.desktop", "cookies"))
    assert not os.path.exists(os.path.join(home, "relative"))


def test_an_unusable_data_home_leaves_the_program_running(server, launch, home):
    blocker = os.path.join(home, "not-a-directory")
    with open(blocker, "w") as f:
        f.write("x")
    server.page("/", "<p>store</p>", "report({ ok: true });")
    app = launch(env={"XDG_DATA_HOME": blocker})
    window = app.window()
    assert server.report() == {"ok": True}
    assert app.process.poll() is None
    assert app.close(window) == 0


NEW_WINDOW_PAGE = """
document.getElementById('open').addEventListener('click', () => {
  const opened = window.open('/popup-script');
  report({ opened: opened !== null });
});
document.getElementById('link').addEventListener('click', () => report({ link: true }));
report('ready');
"""


def test_window_open_and_blank_links_open_no_window(server, launch, display):
    server.page("/", "<a id='link' href='/popup-link' target='_blank' style='display:block;height:300px'>link</a>"
                     "<div id='open' style='height:300px'>open</div>", NEW_WINDOW_PAGE)
    server.routes["/popup-link"] = server.routes["/popup-script"] = (200, {"Content-Type": "text/html"}, "<p>popup</p>")
    app = launch()
    window = app.window()
    assert server.report() == "ready"
    # Real clicks: the engine only considers opening windows on a user gesture.
    harness.xdotool(display, "mousemove", "--window", window.id, 200, 100, "click", 1)
    assert server.report() == {"link": True}
    harness.xdotool(display, "mousemove", "--window", window.id, 200, 450, "click", 1)
    assert server.report() == {"opened": False}
    # Nothing asked for the popup pages and no second window appeared.
    time.sleep(1)
    paths = [path for _, path, _, _ in server.requests]
    assert "/popup-link" not in paths and "/popup-script" not in paths
    assert harness.find_window(app.x(), harness.TITLE) is not None
    assert app.process.poll() is None


def test_window_close_from_the_page_removes_only_the_view(server, launch, display, tmp_path):
    server.page("/", "<style>body{background:#FF0000}</style><p>closing</p>",
                "report('ready'); setTimeout(() => window.close(), 300);")
    app = launch()
    window = app.window()
    assert server.report() == "ready"
    shot = str(tmp_path / "closed.png")
    deadline = time.monotonic() + 20
    while True:
        harness.screenshot(display, shot, window.id)
        if harness.pixel(shot, 100, 100) != "#FF0000":
            break
        assert time.monotonic() < deadline, "the page is still shown"
        time.sleep(0.1)
    assert app.process.poll() is None
    assert harness.find_window(app.x(), harness.TITLE) is not None
    assert app.close(window) == 0


HISTORY_FIRST = """
window.addEventListener('pageshow', () => report({ page: 'first' }));
if (!sessionStorage.getItem('went')) {
  sessionStorage.setItem('went', '1');
  setTimeout(() => { location.href = '/second'; }, 100);
}
"""

HISTORY_SECOND = """
for (const type of ['mousedown', 'mouseup']) {
  document.addEventListener(type, (e) => {
    // The back navigation that follows the mouseup would cancel a plain request still on its way.
    fetch('/__report', { method: 'POST', keepalive: true,
      body: JSON.stringify({ type, button: e.button, buttons: e.buttons, cancelable: e.cancelable }) });
    if (type === 'mouseup' && CANCEL) {
      e.preventDefault();
      setTimeout(() => report({ page: 'second', stayed: true }), 1500);
    }
  });
}
report({ page: 'second' });
"""


def back_button_on_second_page(server, launch, display, cancel):
    server.page("/", "<p>first</p>", HISTORY_FIRST)
    server.page("/second", "<p style='height:100vh'>second</p>", f"const CANCEL = {'true' if cancel else 'false'};" + HISTORY_SECOND)
    app = launch()
    window = app.window()
    assert server.report() == {"page": "first"}
    assert server.report() == {"page": "second"}
    # A real press of X button 8 over the view.
    harness.xdotool(display, "mousemove", "--window", window.id, 300, 300, "click", 8)
    assert server.report() == {"type": "mousedown", "button": 3, "buttons": 8, "cancelable": True}
    assert server.report() == {"type": "mouseup", "button": 3, "buttons": 0, "cancelable": True}
    return server.report()


def test_the_back_button_goes_back(server, launch, display):
    assert back_button_on_second_page(server, launch, display, cancel=False) == {"page": "first"}


def test_a_cancelled_mouseup_stays_on_the_page(server, launch, display):
    assert back_button_on_second_page(server, launch, display, cancel=True) == {"page": "second", "stayed": True}


TRANSPORT_PAGE = """
const own = Object.getOwnPropertyDescriptor(window, 'ipc');
let posted = true;
try { window.ipc.postMessage('ping'); } catch (e) { posted = String(e); }
const frame = document.querySelector('iframe');
frame.onload = () => report({
  top: typeof window.ipc.postMessage, writable: own.writable, configurable: own.configurable, posted,
  frame: typeof frame.contentWindow.ipc,
});
frame.src = '/frame';
"""


def test_the_message_transport_is_in_the_top_frame_only(server, launch):
    server.page("/", "<iframe></iframe>", TRANSPORT_PAGE)
    server.routes["/frame"] = (200, {"Content-Type": "text/html"}, "<p>frame</p>")
    launch()
    assert server.report() == {"top": "function", "writable": False, "configurable": False, "posted": True, "frame": "undefined"}


def test_navigating_away_from_the_hosted_app_is_allowed(server, launch):
    # "localhost" is another origin than the hosted app's "127.0.0.1".
    elsewhere = server.url.replace("127.0.0.1", "localhost") + "elsewhere"
    server.page("/", "<p>app</p>", f"report('app').then(() => {{ location.href = {elsewhere!r}; }});")
    server.page("/elsewhere", "<p>elsewhere</p>", "report({ at: location.host });")
    launch()
    assert server.report() == "app"
    assert server.report() == {"at": server.url.split("//")[1].rstrip("/").replace("127.0.0.1", "localhost")}
