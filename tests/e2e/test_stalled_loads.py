"""Loads of the hosted app that go nowhere are no white window: a server that takes the connection and never
answers, a gateway's error page, a shop proxy that cannot reach the server; a form that waits long is never cut.
Ctrl+Shift+R reloads; F5 and Ctrl+R stay the page's except on the program's own pages."""
import contextlib
import os
import select
import socket
import threading
import time

import pytest

import harness

pytestmark = pytest.mark.skipif(not harness.HOOKS_BINARY, reason="needs the tests' hooks binary")

OWN_PAGE_BACKGROUND = "#14201B"
APP_PAGE = "report({ page: location.pathname, method: document.body.dataset.method || 'GET' });"


# The hooks binary on a server of its own: these tests wait long and need not hold the build's app port meanwhile.
@pytest.fixture
def server(own_server):
    return own_server


@pytest.fixture
def launch(launch, server):
    return harness.hooks_launcher(launch, server)


def wait_for_own_page(app, window, tmp_path, timeout):
    seen = harness.wait_for_pixel(app.display, window.id, 20, 20, OWN_PAGE_BACKGROUND, str(tmp_path / "own.png"),
                                  timeout=timeout * harness.TIMEOUT_SCALE)
    assert seen == OWN_PAGE_BACKGROUND, "the program's own page did not come"
    return time.monotonic()


def test_a_server_that_never_answers_gets_the_offline_page_after_30_s_and_the_app_comes_back(server, launch, tmp_path):
    server.page("/", "<h1>Caixa</h1>", APP_PAGE)
    server.silent = True
    app = launch()
    window = app.window()
    started = time.monotonic()
    shown = wait_for_own_page(app, window, tmp_path, timeout=45)
    assert shown - started >= 28, f"cut after {shown - started:.1f} s"
    assert "O servidor do Brenvo está demorando para responder." in harness.page_text(app.display, window)
    server.silent = False
    assert server.report(timeout=20) == {"page": "/", "method": "GET"}
    assert app.close(window) == 0


def test_a_gateway_error_page_is_shown_and_loaded_again_until_the_app_answers(server, launch):
    answers = []

    def home(handler, method, body):
        answers.append(time.monotonic())
        if len(answers) <= 2:
            html = f"<script>{harness.REPORT_JS}</script><p>Manutenção</p><script>report({{ status: 503 }})</script>"
            return 503, {"Content-Type": "text/html; charset=utf-8", "Retry-After": "3"}, html
        return 200, {"Content-Type": "text/html; charset=utf-8"}, f"<script>{harness.REPORT_JS}</script><body><script>{APP_PAGE}</script>"

    server.routes["/"] = home
    app = launch()
    window = app.window()
    # The app's own maintenance page, as it comes; then asked for again when the server says, with GET.
    assert server.report() == {"status": 503}
    assert server.report(timeout=15) == {"status": 503}
    assert server.report(timeout=15) == {"page": "/", "method": "GET"}
    assert 2.5 <= answers[1] - answers[0] <= 3 + 5 * harness.TIMEOUT_SCALE
    assert all(method == "GET" for method, path, _, _ in server.requests if path == "/")
    time.sleep(4 * harness.TIMEOUT_SCALE)
    assert len(answers) == 3, "the app was asked for again after it answered"
    assert app.close(window) == 0


def test_a_form_that_waits_20_s_is_never_cut_and_the_bar_says_so(server, launch, bus):
    server.routes["/"] = (200, {"Content-Type": "text/html; charset=utf-8"},
                          "<form method='post' action='/venda'><input name='sale' value='42'></form>"
                          "<script>document.forms[0].submit();</script>")

    def sale(handler, method, body):
        time.sleep(20)
        return 200, {"Content-Type": "text/html; charset=utf-8"}, \
            f"<script>{harness.REPORT_JS}</script><body data-method='{method}'><script>{APP_PAGE}</script>"

    server.routes["/venda"] = sale
    app = launch(bus=bus)
    window = app.window()
    a11y = harness.Accessibility(app, bus)
    waiting = "Aguardando o servidor do Brenvo…"
    started = time.monotonic()
    a11y.wait("label", waiting, timeout=25)
    assert time.monotonic() - started >= 14
    assert server.report(timeout=20) == {"page": "/venda", "method": "POST"}
    deadline = time.monotonic() + 10 * harness.TIMEOUT_SCALE
    while a11y.find("label", waiting):
        assert time.monotonic() < deadline, "the bar stayed after the answer"
        time.sleep(0.2)
    assert [path for method, path, _, _ in server.requests if method == "POST" and path != "/__report"] == ["/venda"]
    assert app.close(window) == 0


class TunnelProxy:
    """A shop's HTTP proxy for https: CONNECT answered 502 while refusing, else a tunnel to the given port."""

    def __init__(self, target_port, port=0, refusing=True):
        self.target_port = target_port
        self.refusing = refusing
        self.connects = []
        self.listener = socket.create_server(("127.0.0.1", port))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._handle, args=(connection,), daemon=True).start()

    def _handle(self, client):
        with client:
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = client.recv(4096)
                if not chunk:
                    return
                request += chunk
            self.connects.append(request.split(b"\r\n")[0].decode())
            if self.refusing:
                client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            with socket.create_connection(("127.0.0.1", self.target_port)) as upstream:
                client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                sockets = [client, upstream]
                while True:
                    readable, _, _ = select.select(sockets, [], [], 30)
                    if not readable:
                        return
                    for source in readable:
                        data = source.recv(65536)
                        if not data:
                            return
                        (upstream if source is client else client).sendall(data)

    def stop(self):
        self.listener.close()


SHOP_HOST = "brenvo-app.invalid"


def proxy_env(port):
    address = f"http://127.0.0.1:{port}/"
    return {"XDG_CURRENT_DESKTOP": "XFCE", "https_proxy": address, "http_proxy": address, "no_proxy": "127.0.0.1,localhost",
            "BRENVO_TEST_IGNORE_TLS_ERRORS": "1"}


@pytest.mark.parametrize("proxy_state", ["refuses the connect", "is unreachable"])
def test_a_proxy_that_does_not_reach_the_server_is_named_and_the_app_comes_back(server, launch, tmp_path, proxy_state):
    # The app over https on a host that only the shop's proxy reaches (a certificate of its own, which the hooks
    # binary is told to take).
    app_server = harness.AppServer(harness.free_local_url(), certificate=harness.self_signed(str(tmp_path), SHOP_HOST))
    proxy = TunnelProxy(urllib_port(app_server.url))
    try:
        app_server.page("/", "<h1>Caixa</h1>", APP_PAGE)
        port = proxy.port
        if proxy_state == "is unreachable":
            proxy.stop()
        app = launch(url=f"https://{SHOP_HOST}/", env=proxy_env(port))
        window = app.window()
        wait_for_own_page(app, window, tmp_path, timeout=20)
        assert "O proxy da loja não alcançou o servidor do Brenvo." in harness.page_text(app.display, window)
        if proxy_state == "is unreachable":
            proxy = TunnelProxy(urllib_port(app_server.url), port=port, refusing=False)
        proxy.refusing = False
        assert app_server.report(timeout=30) == {"page": "/", "method": "GET"}
        assert any(line.startswith(f"CONNECT {SHOP_HOST}:443") for line in proxy.connects)
        assert app.close(window) == 0
    finally:
        proxy.stop()
        app_server.stop()


def urllib_port(url):
    return int(url.rsplit(":", 1)[1].strip("/"))


def test_ctrl_shift_r_reloads_and_f5_stays_the_pages_except_on_our_own(server, launch, tmp_path):
    server.routes["/"] = (200, {"Content-Type": "text/html; charset=utf-8"},
                          "<form method='post' action='/venda'><input name='sale' value='42'></form>"
                          "<script>document.forms[0].submit();</script>")

    def sale(handler, method, body):
        return 200, {"Content-Type": "text/html; charset=utf-8"}, f"""<script>{harness.REPORT_JS}</script>
            <body data-method='{method}' style='height:100vh'><script>{APP_PAGE}
            // The modifiers themselves reach the page before the program can know what follows them.
            addEventListener('keydown', (e) => {{
              if (!['Control', 'Shift'].includes(e.key)) report({{ key: e.key, ctrl: e.ctrlKey, shift: e.shiftKey }});
            }});
            </script>"""

    server.routes["/venda"] = sale
    app = launch()
    window = app.window()
    assert server.report() == {"page": "/venda", "method": "POST"}
    harness.xdotool(app.display, "mousemove", "--window", window.id, 300, 300, "click", 1)
    # The program's reload: with GET, and the page sees nothing of the keys.
    harness.xdotool(app.display, "key", "ctrl+shift+r")
    assert server.report() == {"page": "/venda", "method": "GET"}
    # F5 and Ctrl+R are the page's.
    harness.xdotool(app.display, "key", "F5")
    assert server.report() == {"key": "F5", "ctrl": False, "shift": False}
    harness.xdotool(app.display, "key", "ctrl+r")
    assert server.report() == {"key": "r", "ctrl": True, "shift": False}
    # On the program's own page, F5 tries again at once: two attempts fail (after 2 and 4 s more), and the next is
    # 8 s away when the server is back.
    server.fail()
    harness.xdotool(app.display, "key", "ctrl+shift+r")
    shown = wait_for_own_page(app, window, tmp_path, timeout=15)
    time.sleep(max(0.0, shown + 7 - time.monotonic()))
    revived = harness.AppServer(server.url)
    try:
        revived.routes["/venda"] = sale
        harness.xdotool(app.display, "key", "F5")
        assert revived.report(timeout=4) == {"page": "/venda", "method": "GET"}
        assert revived.reports.empty()
    finally:
        revived.stop()
    assert app.close(window) == 0
