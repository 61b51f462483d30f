"""The customer display: a second window, full screen on another monitor, showing a page of the hosted app.

Two kinds of two-monitor set-up: an Xorg server with the dummy driver (RandR outputs that xrandr plugs in and out
while the program runs, and no window manager) and weston with two outputs of its X11 back end (full screen on a
given output is part of its protocol; its outputs are fixed for its run). The pages say what they see: their size,
whether the bridge is there, what a fetch of the program's schemes gives, the messages and cookie they share.
"""
import os
import subprocess
import sys
import time
import urllib.parse

import pytest

import harness

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
import demo_routes  # noqa: E402

CUSTOMER_TITLE = "Brenvo \u2014 Cliente"
MAIN_MONITOR = (1600, 900)
CUSTOMER_MONITOR = (1024, 768)
# The bound for a monitor plugged in or out, stretched like every wait on a slow build.
PLUG_BOUND = 2 * harness.TIMEOUT_SCALE

MAIN_PAGE = """
const channel = new BroadcastChannel('caixa');
channel.onmessage = (event) => {
  if (event.data.kind === 'ready') channel.postMessage({ kind: 'cart', items: ['pao', 'cafe'], total: 12.5 });
  else report({ who: 'main', got: event.data });
};
report({ who: 'main', width: innerWidth, height: innerHeight, screen: screen.width, bridge: typeof window.__QUARN_INTERNALS__ });
// Once both windows are up, where the keyboard is.
setTimeout(() => report({ who: 'main', focused: document.hasFocus() }), 2500);
"""

CUSTOMER_PAGE = """
const channel = new BroadcastChannel('caixa');
channel.onmessage = (event) => {
  report({ who: 'customer', got: event.data, cookie: document.cookie });
  channel.postMessage({ kind: 'seen', total: event.data.total });
};
// The customer page may load before the till's: it asks until the cart comes.
const asking = setInterval(() => channel.postMessage({ kind: 'ready' }), 200);
channel.addEventListener('message', () => clearInterval(asking));
const tried = (promise) => promise.then((r) => 'answered ' + r.status, (e) => 'failed: ' + e);
Promise.all([
  tried(fetch('ipc://localhost/plugin%3Awindow%7Cset_title', { method: 'POST', body: '{}' })),
  tried(fetch('quarn://localhost/')),
]).then(([ipc, quarn]) => report({
  who: 'customer', width: innerWidth, height: innerHeight,
  bridge: typeof window.__QUARN_INTERNALS__, ipc: typeof window.ipc,
  handler: !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc),
  fetchIpc: ipc, fetchQuarn: quarn,
}));
setTimeout(() => report({ who: 'customer', focused: document.hasFocus() }), 2500);
"""


def write_settings(home, text):
    directory = os.path.join(home, ".config", "com.brenvo.desktop")
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "settings.ini")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def serve_pages(server):
    server.page("/", "<p>caixa</p>", MAIN_PAGE, headers={"Set-Cookie": "sessao=abc123; Path=/"})
    server.page("/cliente", "<p>cliente</p>", CUSTOMER_PAGE)


class Reports:
    """The two pages' reports in the order they came, each looked for by page and key: the pages report at their
    own pace, so one waited for may have come before another."""

    def __init__(self, server):
        self.server = server
        self.seen = []

    def of(self, who, key, timeout=30):
        deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
        while True:
            for index, report in enumerate(self.seen):
                if report.get("who") == who and key in report:
                    return self.seen.pop(index)
            self.seen.append(self.server.report(timeout=max(0.1, deadline - time.monotonic()) / harness.TIMEOUT_SCALE))

    def forget(self):
        """Before another launch: what the last one's pages said is no news of the next."""
        self.seen.clear()
        while not self.server.reports.empty():
            self.server.reports.get()


@pytest.fixture
def xorg():
    reason = harness.XorgDummy.available()
    if reason:
        pytest.skip(reason)
    server = harness.XorgDummy([MAIN_MONITOR, CUSTOMER_MONITOR])
    yield server
    server.stop()


def wait_for(condition, timeout):
    """The time condition() took to hold, or None when it did not within timeout seconds."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if condition():
            return time.monotonic() - start
        time.sleep(0.05)
    return None


def test_on_x11_it_covers_the_other_monitor_follows_it_and_ends_with_the_main_window(server, home, xorg):
    serve_pages(server)
    reports = Reports(server)
    write_settings(home, "[Till]\ncustomer-display=/cliente\n")
    xorg.set_outputs([MAIN_MONITOR])
    app = harness.App(xorg, home)
    try:
        d = app.x()
        main = app.window()
        main_geometry = harness.window_geometry(d, main)
        assert main_geometry == ((1600 - 1280) // 2, (900 - 800) // 2, 1280, 800)
        reports.of("main", "width")
        # One monitor: no customer window.
        time.sleep(1)
        assert harness.find_window(d, CUSTOMER_TITLE) is None

        # Plugged in: it opens there, filling it exactly, within the bound; the till's window stays.
        xorg.set_outputs([MAIN_MONITOR, CUSTOMER_MONITOR])
        took = wait_for(lambda: harness.find_window(d, CUSTOMER_TITLE) is not None, 10 * harness.TIMEOUT_SCALE)
        assert took is not None and took < PLUG_BOUND, took
        customer = harness.find_window(d, CUSTOMER_TITLE)
        assert wait_for(lambda: harness.window_geometry(d, customer) == (1600, 0, 1024, 768), 5 * harness.TIMEOUT_SCALE) is not None, \
            harness.window_geometry(d, customer)
        assert reports.of("customer", "width")["width"] == 1024
        assert harness.window_geometry(d, main) == main_geometry
        # No frame to close it by, and it asks the window manager never to give it the keyboard.
        hints = customer.get_wm_hints()
        assert hints is not None and hints.flags & 1 and not hints.input

        # The close button's request (Alt+F4 through a window manager) is not answered.
        app.request_close(customer)
        time.sleep(1)
        assert harness.find_window(d, CUSTOMER_TITLE) is not None and app.process.poll() is None

        # Unplugged: it goes within the bound; plugged again: it comes back.
        xorg.set_outputs([MAIN_MONITOR])
        took = wait_for(lambda: harness.find_window(d, CUSTOMER_TITLE) is None, 10 * harness.TIMEOUT_SCALE)
        assert took is not None and took < PLUG_BOUND, took
        assert app.process.poll() is None
        xorg.set_outputs([MAIN_MONITOR, CUSTOMER_MONITOR])
        took = wait_for(lambda: harness.find_window(d, CUSTOMER_TITLE) is not None, 10 * harness.TIMEOUT_SCALE)
        assert took is not None and took < PLUG_BOUND, took
        assert reports.of("customer", "width")["width"] == 1024
        assert harness.window_geometry(d, main) == main_geometry

        # Closing the till's window ends the program, the customer's window with it.
        assert app.close(main) == 0
        assert harness.find_window(d, CUSTOMER_TITLE) is None
    finally:
        app.stop()


def test_on_x11_a_named_monitor_is_used_even_the_main_windows(server, home, xorg):
    serve_pages(server)
    reports = Reports(server)
    write_settings(home, "[Till]\ncustomer-display=/cliente\ncustomer-display-monitor=DUMMY0\n")
    app = harness.App(xorg, home)
    try:
        d = app.x()
        main = app.window()
        customer = app.window(CUSTOMER_TITLE)
        assert wait_for(lambda: harness.window_geometry(d, customer) == (0, 0, 1600, 900), 5 * harness.TIMEOUT_SCALE) is not None
        assert harness.window_geometry(d, main) == ((1600 - 1280) // 2, (900 - 800) // 2, 1280, 800)
        # A connector that is not there: no window until it is.
        write_settings(home, "[Till]\ncustomer-display=/cliente\ncustomer-display-monitor=HDMI-1\n")
        assert app.close(main) == 0
    finally:
        app.stop()
    reports.forget()
    app = harness.App(xorg, home)
    try:
        app.window()
        reports.of("main", "width")
        time.sleep(1)
        assert harness.find_window(app.x(), CUSTOMER_TITLE) is None
    finally:
        app.stop()


def test_the_pages_share_the_store_and_the_customer_page_has_no_bridge_and_stays_on_the_origin(server, home, xorg):
    serve_pages(server)
    reports = Reports(server)
    other = urllib.parse.urlparse(server.url)
    elsewhere = f"http://localhost:{other.port}/fora"
    server.routes["/fora"] = (200, {"Content-Type": "text/html"}, "<p>fora</p>")
    server.routes["/salta"] = (302, {"Location": elsewhere}, "")
    server.page("/cliente", "<p>cliente</p>", CUSTOMER_PAGE + """
      if (!sessionStorage.tried) {
        sessionStorage.tried = '1';
        setTimeout(() => { location.href = '%s'; }, 1500);
        setTimeout(() => { location.href = '/salta'; }, 2500);
        setTimeout(() => { window.open('%s'); report({ who: 'customer', still: location.pathname }); }, 4500);
      }
    """ % (elsewhere, elsewhere))
    write_settings(home, "[Till]\ncustomer-display=/cliente\n")
    app = harness.App(xorg, home)
    try:
        # The till's page keeps its bridge beside the customer's view without one.
        assert reports.of("main", "bridge")["bridge"] == "object"
        customer = reports.of("customer", "bridge")
        assert customer["bridge"] == "undefined" and customer["ipc"] == "undefined" and not customer["handler"], customer
        assert customer["fetchIpc"].startswith("failed"), customer
        assert customer["fetchQuarn"].startswith("failed"), customer
        got = reports.of("customer", "got")
        assert got["got"] == {"kind": "cart", "items": ["pao", "cafe"], "total": 12.5}
        assert "sessao=abc123" in got["cookie"]
        assert reports.of("main", "got")["got"] == {"kind": "seen", "total": 12.5}
        # Neither another origin, nor a redirect to one, nor a new window took the customer's page away.
        assert reports.of("customer", "still")["still"] == "/cliente"
        assert not [r for r in server.requests if r[1].startswith("/fora")]
    finally:
        app.stop()


def test_each_refused_address_is_said_and_opens_no_window(server, home, xorg):
    refused = ["https://evil.example/cliente", "javascript:alert(1)", "data:text/html,oi", "//evil.example",
               "/\\evil.example", "/../cliente", "/%2e%2e/cliente", "/%2F%2Fevil.example"]
    path = write_settings(home, "[Till]\n" + "".join(f"customer-display={value}\n" for value in refused))
    serve_pages(server)
    reports = Reports(server)
    app = harness.App(xorg, home)
    try:
        app.window()
        reports.of("main", "width")
        time.sleep(1)
        assert harness.find_window(app.x(), CUSTOMER_TITLE) is None
        lines = [line for line in app.stderr().splitlines() if line.startswith("brenvo-desktop: ")]
        assert len(lines) == len(refused), lines
        for number, (line, value) in enumerate(zip(lines, refused), start=2):
            # The value as the key file holds it, its backslashes shown escaped.
            shown = value.replace("\\", "\\\\")
            assert line.startswith(f"brenvo-desktop: {path}:{number}: customer-display: \"{shown}\" ") and line.endswith("; ignored"), line
        assert not [r for r in server.requests if r[1].startswith("/cliente")]
    finally:
        app.stop()


@pytest.mark.parametrize("named", [False, True], ids=["another output", "the main window's output named"])
def test_on_wayland_it_is_full_screen_on_an_output_and_leaves_the_keyboard_with_the_till(server, home, named):
    sizes = [(1280, 800), (1024, 768)]
    compositor = harness.WestonOutputs(sizes)
    serve_pages(server)
    reports = Reports(server)
    try:
        # Where the compositor puts the till's window is its own choice: the first run tells which output that is.
        write_settings(home, "[Till]\ncustomer-display=/cliente\n")
        app = harness.App(None, home, env=compositor.env())
        try:
            main = reports.of("main", "screen")
            customer = reports.of("customer", "width")
            focus = (reports.of("main", "focused")["focused"], reports.of("customer", "focused")["focused"])
        finally:
            app.stop()
        main_output = [w for w, _ in sizes].index(main["screen"])
        other = sizes[1 - main_output]
        assert (customer["width"], customer["height"]) == other, (main, customer)
        assert main["width"] == 1280
        if named:
            reports.forget()
            write_settings(home, f"[Till]\ncustomer-display=/cliente\ncustomer-display-monitor=x{main_output + 1}\n")
            app = harness.App(None, home, env=compositor.env())
            try:
                main = reports.of("main", "screen")
                customer = reports.of("customer", "width")
                assert (customer["width"], customer["height"]) == sizes[main_output], (main, customer)
                assert main["screen"] == sizes[main_output][0]
                focus = (reports.of("main", "focused")["focused"], reports.of("customer", "focused")["focused"])
            finally:
                app.stop()
        # The keyboard stays with the till's page, which was shown after the customer's.
        assert focus == (True, False)
    finally:
        compositor.stop()


def test_the_demo_shows_the_tills_cart_on_the_customer_screen(server, home, xorg):
    demo_routes.serve_demo(server)
    write_settings(home, "[Till]\ncustomer-display=/cliente.html\n")
    app = harness.App(xorg, home)
    try:
        window = app.window()
        app.window(CUSTOMER_TITLE)
        demo_routes.wait_for(server, lambda r: r["pagina"] == "inicio" and r["pronto"])
        # The cart is at the foot of the page: scrolled to, as the cashier would.
        harness.xdotool(xorg, "mousemove", "--window", window.id, 640, 400, "click", "4", "click", "5", "click", "5", "click", "5",
                        "click", "5", "click", "5")
        height = harness.window_geometry(app.x(), window)[3]
        till = demo_routes.wait_for(server, lambda r: r["pagina"] == "inicio" and 0 < r["alvos"].get("item", (0, 0))[1] < height)
        # The page scrolls smoothly: the button is where the last report put it once no other comes.
        while True:
            try:
                till = server.report(timeout=1.5, match=lambda r: r.get("pagina") == "inicio")
            except TimeoutError:
                break
        x, y = till["alvos"]["item"]
        assert 0 < y < height, till["alvos"]
        harness.xdotool(xorg, "mousemove", "--window", window.id, x, y, "click", "1")
        shown = demo_routes.wait_for(server, lambda r: r["pagina"] == "cliente" and r["valores"].get("totalCliente") == "R$ 0,75",
                                     timeout=40)
        assert shown["valores"]["ponteCliente"] == "nenhuma"
    finally:
        app.stop()
