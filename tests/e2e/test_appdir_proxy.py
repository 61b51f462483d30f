"""Shop networks behind an HTTP proxy: the application directory and the installed program both go through the proxy
that the desktop names, in http_proxy / https_proxy / no_proxy or in GNOME's proxy settings (dconf)."""
import http.server
import os
import socketserver
import subprocess
import threading

import pytest

import harness

APPDIR = os.path.join(os.environ.get("BRENVO_BUILD_DIR", ""), "Brenvo.AppDir")
PROGRAMS = {"appdir": os.path.join(APPDIR, "AppRun"), "installed": harness.BINARY}
# A host that no name server knows: only the proxy reaches it.
SHOP_HOST = "shop-only.invalid"


class ShopProxy:
    """A forward proxy on a free port that knows one host of its own: it answers absolute-URI requests for it, and
    for CONNECT to its port 443 it records whether a TLS ClientHello came through the tunnel, then hangs up. Every
    other request is refused and recorded, so that a test can tell which loads went through the proxy."""

    def __init__(self):
        self.requests = []
        self.client_hello = threading.Event()
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _send(self, status, content=b""):
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(content)))
                self.end_headers()
                self.wfile.write(content)

            def do_GET(self):
                proxy.requests.append(("GET", self.path))
                prefix = f"http://{SHOP_HOST}/"
                if self.path.startswith(prefix):
                    self._send(200, f"answered by the proxy for /{self.path[len(prefix):]}".encode())
                else:
                    self._send(502)

            def do_CONNECT(self):
                proxy.requests.append(("CONNECT", self.path))
                if self.path != f"{SHOP_HOST}:443":
                    self._send(502)
                    return
                self.send_response(200, "Connection established")
                self.end_headers()
                self.wfile.flush()
                self.connection.settimeout(10)
                data = b""
                while len(data) < 6:
                    chunk = self.connection.recv(6 - len(data))
                    if not chunk:
                        break
                    data += chunk
                # A handshake record (22) whose first message is a ClientHello (1).
                if len(data) == 6 and data[0] == 0x16 and data[5] == 0x01:
                    proxy.client_hello.set()
                self.close_connection = True

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class DconfBus:
    """A private session bus on which dconf's service can be started, for the test's HOME: gsettings writes through
    it into HOME/.config/dconf, where the program's dconf settings backend reads."""

    def __init__(self, home):
        self.env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": os.path.join(home, ".runtime"),
                    "LANG": "C.UTF-8"}
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address

    def gsettings(self, *args):
        result = subprocess.run(["gsettings", *args], env=self.env, capture_output=True, text=True, timeout=30)
        assert result.returncode == 0 and "memory" not in result.stderr, result.stderr
        return result.stdout.strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


@pytest.fixture
def proxy():
    shop_proxy = ShopProxy()
    yield shop_proxy
    shop_proxy.stop()


def environment_source(home, proxy):
    """http_proxy and friends, on a desktop whose proxy settings GIO does not read (libproxy reads the variables)."""
    address = f"http://127.0.0.1:{proxy.port}/"
    return None, {"XDG_CURRENT_DESKTOP": "XFCE", "http_proxy": address, "https_proxy": address,
                  "no_proxy": "127.0.0.1,localhost"}


def gnome_source(home, proxy):
    """GNOME's proxy settings, written with gsettings through dconf; GNOME ignores 127.0.0.0/8 by default."""
    bus = DconfBus(home)
    for scheme in ("http", "https"):
        bus.gsettings("set", f"org.gnome.system.proxy.{scheme}", "host", "127.0.0.1")
        bus.gsettings("set", f"org.gnome.system.proxy.{scheme}", "port", str(proxy.port))
    bus.gsettings("set", "org.gnome.system.proxy", "mode", "manual")
    assert bus.gsettings("get", "org.gnome.system.proxy", "mode") == "'manual'"
    assert os.path.isfile(os.path.join(home, ".config", "dconf", "user"))
    return bus, {"XDG_CURRENT_DESKTOP": "GNOME"}


@pytest.mark.parametrize("source", [environment_source, gnome_source], ids=["environment", "gnome"])
@pytest.mark.parametrize("program", sorted(PROGRAMS))
def test_a_page_reaches_a_host_that_only_the_proxy_knows(server, launch, home, proxy, source, program):
    if not os.path.exists(PROGRAMS[program]):
        pytest.skip(f"{PROGRAMS[program]} is not built")
    # http through the proxy's answer (readable thanks to its CORS header); https through a CONNECT tunnel, in which
    # the handshake begins and then fails, since the proxy has no certificate for the host.
    server.page("/", "<p>proxy</p>", f"""
        const http = fetch('http://{SHOP_HOST}/hello').then((r) => r.text(), (error) => 'failed: ' + error);
        const https = fetch('https://{SHOP_HOST}/hello').then(() => 'loaded', (error) => String(error));
        Promise.all([http, https]).then(([http, https]) => report({{ http, https }}));
    """)
    bus, env = source(home, proxy)
    try:
        app = launch(binary=PROGRAMS[program], bus=bus, env=env)
        window = app.window()
        report = server.report(timeout=30)
        assert report["http"] == "answered by the proxy for /hello", report
        assert proxy.client_hello.wait(10), f"no TLS handshake came through the tunnel: {proxy.requests}"
        assert ("CONNECT", f"{SHOP_HOST}:443") in proxy.requests
        # The hosted app's own address is excluded from the proxy (no_proxy, GNOME's ignored hosts).
        assert all(SHOP_HOST in target for _, target in proxy.requests), proxy.requests
        assert app.close(window) == 0
    finally:
        if bus:
            bus.stop()
