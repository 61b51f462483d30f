"""When the hosted app cannot be reached: the program's own page in the window, and the app back by itself.

The server is down or drops connections at start, fails in the middle of a session, or shows a certificate that
nobody trusts; the network monitor is a stand-in NetworkManager where the test needs to say that the network came
back. The page is seen as the cashier sees it: its colours in a screenshot and its text copied from the window.
"""
import re
import time

import pytest

import harness

BACKGROUND = "#14201B"
BUTTON = "#17A673"
TITLE_LINE = "Sem conexão com o Brenvo"
SENTENCES = {
    "no-internet": "Este computador está sem internet.",
    "server": "O servidor do Brenvo não respondeu.",
    "address": "O endereço do Brenvo não foi encontrado.",
    "certificate": "O certificado de segurança do servidor é inválido: fale com o suporte.",
}

# The app's page says where it is, what it still has of the session, and how long its history is.
APP_PAGE = """
report({ page: location.pathname, stored: localStorage.getItem('till'), history: history.length });
"""


def wait_for_offline_page(app, window, tmp_path, timeout=15):
    """Waits until the window shows the offline page; returns the time it was first seen."""
    seen = harness.wait_for_pixel(app.display, window.id, 20, 20, BACKGROUND, str(tmp_path / "offline.png"),
                                  timeout=timeout * harness.TIMEOUT_SCALE)
    assert seen == BACKGROUND
    return time.monotonic()


def shown_sentences(text):
    return [name for name, sentence in SENTENCES.items() if sentence in text]


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


@pytest.mark.parametrize("down", ["refused", "dropped"])
def test_a_server_down_at_start_shows_our_page_and_the_app_then_loads_by_itself(display, launch, tmp_path, down):
    server = harness.AppServer(dropping=True) if down == "dropped" else None
    try:
        app = launch()
        window = app.window()
        wait_for_offline_page(app, window, tmp_path, timeout=10)
        assert harness.window_title(app.x(), window) == harness.TITLE
        if server is None:
            server = harness.AppServer()
        server.page("/", "<h1>Caixa</h1>", APP_PAGE)
        server.dropping = False
        # No input: the next attempt of the schedule (2 s, then 4, 8, ...) finds the server.
        assert server.report(timeout=20) == {"page": "/", "stored": None, "history": 1}
        assert harness.window_title(app.x(), window) == harness.TITLE
    finally:
        if server is not None:
            server.stop()


HOME_PAGE = """
localStorage.setItem('till', 'caixa-7');
report({ page: location.pathname });
"""
# The whole window is one link, or one button of a form that posts: a click anywhere navigates.
LINK = "<a href='/next' style='position:fixed;inset:0;display:block'>seguir</a>"
FORM = ("<form method='post' action='/next'><input type='hidden' name='venda' value='7'>"
        "<button style='position:fixed;inset:0'>enviar</button></form>")


@pytest.mark.parametrize("navigation", ["link", "form"])
def test_a_server_that_fails_mid_session_comes_back_on_the_failed_address_with_get(display, launch, tmp_path, navigation):
    server = harness.AppServer()
    server.page("/", LINK if navigation == "link" else FORM, HOME_PAGE,
                headers={"Set-Cookie": "session=abc123; Max-Age=86400; Path=/; HttpOnly"})
    app = launch()
    window = app.window()
    assert server.report() == {"page": "/"}
    server.fail()

    harness.xdotool(display, "mousemove", "--window", window.id, 300, 300, "click", 1)
    shown = wait_for_offline_page(app, window, tmp_path)
    assert harness.window_title(app.x(), window) == harness.TITLE
    # Two attempts fail (after 2 s and 4 s more) before the server is back.
    sleep_until(shown + 7)
    server = harness.AppServer()
    try:
        server.page("/next", "<h1>Venda</h1>", APP_PAGE)
        # The app again, where the cashier was going, with the session; the failed attempts left no history behind.
        assert server.report(timeout=20) == {"page": "/next", "stored": "caixa-7", "history": 2}
        requests = [(method, path, headers.get("Cookie")) for method, path, headers, _ in server.requests if path == "/next"]
        assert requests == [("GET", "/next", "session=abc123")]
    finally:
        server.stop()


# The test builds' app is plain http on 127.0.0.1, so a server with an untrusted certificate is another site: its page
# names the certificate, and neither the schedule nor the button lets anything through to it.
def test_an_untrusted_certificate_is_named_and_never_let_through(server, display, launch, tmp_path):
    tls = harness.TlsServer(str(tmp_path))
    try:
        # Away only once the report is in: leaving at once can cancel its request.
        server.page("/", "<p>caixa</p>", f"report({{ page: 'home' }}).finally(() => {{ location.href = {tls.url!r}; }});")
        app = launch()
        window = app.window()
        assert server.report() == {"page": "home"}
        shown = wait_for_offline_page(app, window, tmp_path)
        text = harness.page_text(display, window)
        # Nothing on the page but what it says and the button: no way to go on to the page anyway.
        lines = [line for line in text.splitlines() if line.strip()]
        assert lines[1:] == [f"Não foi possível abrir 127.0.0.1:{tls.port}",
                             "O certificado de segurança deste endereço é inválido.", "Voltar ao Brenvo"], text
        connections = tls.connections
        sleep_until(shown + 7)
        assert tls.connections == connections
        assert tls.requests == 0
    finally:
        tls.stop()


def test_the_button_tries_at_once(display, launch, tmp_path):
    app = launch()
    window = app.window()
    shown = wait_for_offline_page(app, window, tmp_path)
    text = harness.page_text(display, window)
    assert shown_sentences(text) == ["server"]
    lines = [line for line in text.splitlines() if line.strip()]
    assert lines[1:3] == [TITLE_LINE, SENTENCES["server"]] and lines[-1] == "Tentar agora" and len(lines) == 5, text
    assert re.fullmatch(r"Nova tentativa em \d+ segundos?\.|Tentando de novo…", lines[3])
    # After the fourth failure (2 + 4 + 8 s in), the schedule waits 16 s: the button must not.
    sleep_until(shown + 16)
    server = harness.AppServer()
    try:
        server.page("/", "<h1>Caixa</h1>", APP_PAGE)
        point = harness.find_colour(display, window.id, BUTTON, str(tmp_path / "button.png"))
        assert point is not None
        harness.xdotool(display, "mousemove", "--window", window.id, *point, "click", 1)
        assert server.report(timeout=8) == {"page": "/", "stored": None, "history": 1}
    finally:
        server.stop()


def test_a_network_that_comes_back_is_tried_at_once(display, launch, tmp_path):
    network = harness.NetworkManager(harness.NetworkManager.DISCONNECTED)
    try:
        app = launch(env=network.env())
        window = app.window()
        shown = wait_for_offline_page(app, window, tmp_path)
        assert shown_sentences(harness.page_text(display, window)) == ["no-internet"]
        # Between the fourth failure and the fifth attempt 16 s later, the network and the server come back.
        sleep_until(shown + 16)
        server = harness.AppServer()
        try:
            server.page("/", "<h1>Caixa</h1>", APP_PAGE)
            network.set(harness.NetworkManager.CONNECTED)
            assert server.report(timeout=8) == {"page": "/", "stored": None, "history": 1}
        finally:
            server.stop()
    finally:
        network.stop()


def test_an_http_error_is_the_apps_own_page(server, launch):
    server.routes["/"] = (503, {"Content-Type": "text/html; charset=utf-8"},
                          f"<script>{harness.REPORT_JS}</script><p>Manutenção</p><script>report({{ status: 503 }})</script>")
    app = launch()
    app.window()
    assert server.report() == {"status": 503}


def test_closing_the_window_while_an_attempt_is_due_ends_the_program_cleanly(display, launch, tmp_path):
    network = harness.NetworkManager(harness.NetworkManager.CONNECTED)
    try:
        app = launch(env=network.env())
        window = app.window()
        wait_for_offline_page(app, window, tmp_path)
        network.set(harness.NetworkManager.DISCONNECTED)
        # The pending attempt and the network watch go with the view: nothing fires into a view that is gone.
        assert app.close(window) == 0
    finally:
        network.stop()


class Refuser(harness.Listener):
    """Another site's address whose server takes each connection and closes it unanswered; it counts them."""

    def __init__(self):
        self.connections = []
        super().__init__()
        self.url = f"http://127.0.0.1:{self.port}/promo"

    def handle(self, connection):
        self.connections.append(time.monotonic())


def test_another_sites_address_is_named_with_a_way_back_and_never_tried_again(server, display, launch, tmp_path):
    other = Refuser()
    try:
        visits = []

        # The app's page sends the window to the other site the first time, and reports when it is back.
        def home(handler, method, body):
            visits.append(method)
            script = f"location.href = {other.url!r};" if len(visits) == 1 else "report({ back: history.length });"
            return (200, {"Content-Type": "text/html; charset=utf-8"},
                    f"<script>{harness.REPORT_JS}</script><p>caixa</p><script>{script}</script>")

        server.routes["/"] = home
        app = launch()
        window = app.window()
        shown = wait_for_offline_page(app, window, tmp_path)
        text = harness.page_text(display, window)
        lines = [line for line in text.splitlines() if line.strip()]
        assert lines[1:] == [f"Não foi possível abrir 127.0.0.1:{other.port}", "O servidor deste endereço não respondeu.",
                             "Voltar ao Brenvo"], text
        # Past the app's first two attempts (2 s, then 4 s more): nobody knocked at the other site again.
        first = len(other.connections)
        assert first >= 1
        sleep_until(shown + 8)
        assert len(other.connections) == first, other.connections

        # The button loads the hosted app, in place of the other site's entry (which took the place of the page that
        # went there while it loaded): one entry in the history.
        point = harness.find_colour(display, window.id, BUTTON, str(tmp_path / "button.png"))
        assert point is not None
        harness.xdotool(display, "mousemove", "--window", window.id, *point, "click", 1)
        assert server.report(timeout=10) == {"back": 1}
        assert visits == ["GET", "GET"]
        assert len(other.connections) == first
    finally:
        other.stop()
