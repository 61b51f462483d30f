"""End-to-end harness: a private Xvfb, a local server standing for the hosted app, and the real program.

Pages report what they observe by POSTing JSON to /__report on the server; tests wait for those reports.
"""
import collections
import contextlib
import http.server
import json
import os
import queue
import re
import shutil
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from Xlib import X, display as xdisplay, protocol

BINARY = os.environ.get("BRENVO_BINARY", "")
# The same program with the tests' hooks (tests/hooks/test_hooks.h), each switched on by an environment variable.
HOOKS_BINARY = os.environ.get("BRENVO_HOOKS_BINARY", "")
# The test build's hosted URL, on the free port chosen when the build was configured (ctest passes it on).
APP_URL = os.environ.get("BRENVO_APP_URL", "")
TITLE = "Brenvo \u2014 Ponto de Venda"
# Sanitizer builds run the program several times slower; they stretch every wait by this factor.
TIMEOUT_SCALE = float(os.environ.get("BRENVO_TIMEOUT_SCALE", "1"))

# The program's one line where the engine's web-process sandbox cannot start.
NO_SANDBOX_LINE = "brenvo-desktop: web content runs without the sandbox: "

REPORT_JS = """
window.report = (value) => fetch('/__report', { method: 'POST', body: JSON.stringify(value) });
"""


def free_local_url():
    """An http://127.0.0.1:<port>/ address on a port that is free now: for the hooks binary's own server
    (BRENVO_TEST_APP_URL), so that its tests need not wait for the build's app port."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{probe.getsockname()[1]}/"


def hooks_launcher(launch, server):
    """The conftest's launch() for the hooks binary, told its app URL (the server's, unless url says otherwise)."""
    def start(env=None, url=None, **kwargs):
        return launch(binary=HOOKS_BINARY, env={"BRENVO_TEST_APP_URL": url or server.url, **(env or {})}, **kwargs)
    return start


class Xvfb:
    """A virtual display on a free number (Xvfb picks it and tells us through -displayfd). With abstract_only, the
    server listens on its abstract socket alone, as one seen from a container that does not share /tmp/.X11-unix."""

    def __init__(self, width=1920, height=1080, abstract_only=False):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"]
            + (["-nolisten", "unix"] if abstract_only else []),
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class Weston:
    """A headless Wayland compositor (Debian's weston) with one output of that size, and no primary monitor, as on
    GNOME's Wayland session. Its protocol log tells the geometry that the program gives its window."""

    def __init__(self, width, height, outputs=1, x_display=None, scale=1):
        """With x_display, weston's X11 back end draws its outputs (as many as asked) as windows on that X server. The
        size is in logical pixels, each scale x scale physical ones."""
        self.directory = tempfile.mkdtemp(prefix="brenvo-weston-")
        os.chmod(self.directory, 0o700)
        self.log = os.path.join(self.directory, "weston.log")
        self.socket = os.path.join(self.directory, "wayland-0")
        backend = ["--backend=x11-backend.so", f"--output-count={outputs}"] if x_display else ["--backend=headless-backend.so"]
        env = {**os.environ, "XDG_RUNTIME_DIR": self.directory}
        if x_display:
            env["DISPLAY"] = x_display.name
        self.process = subprocess.Popen(
            ["weston", *backend, "--use-pixman", "--no-config", "--socket=wayland-0",
             f"--width={width}", f"--height={height}", f"--scale={scale}", f"--log={self.log}", "--logger-scopes=log,proto"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.socket):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("weston did not start")
            time.sleep(0.02)

    def env(self):
        """The program's environment for this compositor (a socket path is a valid WAYLAND_DISPLAY)."""
        return {"WAYLAND_DISPLAY": self.socket, "GDK_BACKEND": "wayland"}

    def output_windows(self, count, timeout=10):
        """The X windows of the X11 back end's outputs, in output order."""
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        while True:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                ids = [int(i) for i in re.findall(r"x11 output \d+x\d+, window id (\d+)", f.read())]
            if len(ids) >= count:
                return ids[:count]
            if time.monotonic() > deadline:
                raise TimeoutError("weston made no output windows")
            time.sleep(0.05)

    def toplevel_requests(self, request, title=TITLE):
        """The arguments (as text) of each xdg_toplevel request of that name by the client whose toplevel has that
        title, in order."""
        title_call = re.compile(r"client (\S+) rq xdg_toplevel@\d+\.set_title\(\"" + re.escape(title) + r"\"\)")
        call = re.compile(r"client (\S+) rq xdg_toplevel@\d+\." + re.escape(request) + r"\((.*)\)$", re.M)
        with open(self.log, encoding="utf-8", errors="replace") as f:
            text = f.read()
        clients = set(title_call.findall(text))
        return [arguments for client, arguments in call.findall(text) if client in clients]

    def window_geometry(self, title=TITLE, timeout=20):
        """(width, height) of the last window geometry set by the client whose toplevel has that title."""
        title_call = re.compile(r"client (\S+) rq xdg_toplevel@\d+\.set_title\(\"" + re.escape(title) + r"\"\)")
        geometry_call = re.compile(r"client (\S+) rq xdg_surface@\d+\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\)")
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        while time.monotonic() < deadline:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                text = f.read()
            clients = set(title_call.findall(text))
            sizes = [(int(w), int(h)) for client, w, h in geometry_call.findall(text) if client in clients]
            if sizes:
                return sizes[-1]
            time.sleep(0.1)
        raise TimeoutError(f"no window titled {title!r} on the compositor")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        shutil.rmtree(self.directory, ignore_errors=True)


class XorgDummy:
    """An X server of its own whose monitors can be plugged in and out while a test runs: Xorg with the dummy video
    driver, whose RandR outputs DUMMY0 ... DUMMY15 xrandr switches on and off (Xvfb's extra monitors are not seen by
    GTK). Needs root, as the X server does without a console of its own."""

    CONFIG = """
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
"""

    @staticmethod
    def available():
        """Why the server cannot run here, or None."""
        if shutil.which("Xorg") is None or shutil.which("xrandr") is None:
            return "Xorg or xrandr is not installed (scripts/bootstrap test)"
        if not os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"):
            return "the X server's dummy driver is not installed (scripts/bootstrap test)"
        if os.geteuid() != 0:
            return "the X server with the dummy driver needs root here"
        return None

    def __init__(self, outputs):
        self.directory = tempfile.mkdtemp(prefix="brenvo-xorg-")
        config = os.path.join(self.directory, "xorg.conf")
        with open(config, "w") as f:
            f.write(self.CONFIG)
        os.makedirs(os.path.join(self.directory, "conf.d"))
        self.log = os.path.join(self.directory, "xorg.log")
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xorg", "-displayfd", str(write_fd), "-config", config, "-configdir", os.path.join(self.directory, "conf.d"),
             "-logfile", self.log, "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xorg did not start")
        self.name = f":{number}"
        self._modes = set()
        self.set_outputs(outputs)

    def xrandr(self, *args):
        subprocess.run(["xrandr", *map(str, args)], check=True, env={**os.environ, "DISPLAY": self.name},
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def set_outputs(self, sizes):
        """Monitors of those (width, height) from left to right on DUMMY0, DUMMY1, ...; the other outputs off."""
        x = 0
        for index, (width, height) in enumerate(sizes):
            mode = f"{width}x{height}_brenvo"
            if mode not in self._modes:
                # Any timing serves a dummy output: 60 Hz with small blanking.
                htotal, vtotal = width + 160, height + 30
                self.xrandr("--newmode", mode, f"{htotal * vtotal * 60 / 1e6:.2f}", width, width + 48, width + 80, htotal,
                            height, height + 3, height + 9, vtotal)
                self._modes.add(mode)
            self.xrandr("--addmode", f"DUMMY{index}", mode)
            self.xrandr("--output", f"DUMMY{index}", "--mode", mode, "--pos", f"{x}x0")
            x += width
        for index in range(len(sizes), 4):
            self.xrandr("--output", f"DUMMY{index}", "--off")
        # A real monitor is found by the kernel; a dummy output counts as connected once the outputs are probed,
        # which is when the X server tells its clients about it.
        self.xrandr("--query")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        shutil.rmtree(self.directory, ignore_errors=True)


class WestonOutputs:
    """Weston with several outputs of their own sizes (its X11 back end, each output a window on a private Xvfb),
    named X1, X2, ... as the compositor tells its clients. Full screen on a given output is part of its protocol."""

    def __init__(self, sizes):
        self.xvfb = Xvfb(sum(w for w, _ in sizes), max(h for _, h in sizes))
        self.directory = tempfile.mkdtemp(prefix="brenvo-weston-")
        os.chmod(self.directory, 0o700)
        config = os.path.join(self.directory, "weston.ini")
        with open(config, "w") as f:
            f.write("[core]\nbackend=x11-backend.so\n[shell]\npanel-position=none\n")
            for index, (width, height) in enumerate(sizes):
                f.write(f"[output]\nname=X{index + 1}\nmode={width}x{height}\n")
        self.socket = os.path.join(self.directory, "wayland-0")
        self.process = subprocess.Popen(
            ["weston", "--use-pixman", f"--config={config}", "--socket=wayland-0", f"--output-count={len(sizes)}",
             f"--log={os.path.join(self.directory, 'weston.log')}"],
            env={**os.environ, "XDG_RUNTIME_DIR": self.directory, "DISPLAY": self.xvfb.name},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20 * TIMEOUT_SCALE
        while not os.path.exists(self.socket):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("weston did not start")
            time.sleep(0.02)

    def env(self):
        return {"WAYLAND_DISPLAY": self.socket, "GDK_BACKEND": "wayland"}

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.xvfb.stop()
        shutil.rmtree(self.directory, ignore_errors=True)


class SessionBus:
    """A private session bus, so that tests can offer (or not offer) a desktop portal."""

    def __init__(self):
        # Services that the bus starts (the accessibility bus above all) put their sockets in the runtime directory;
        # one of their own keeps them from meeting those of other tests running at the same time.
        self.runtime_dir = tempfile.mkdtemp(prefix="brenvo-bus-")
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            env={**os.environ, "XDG_RUNTIME_DIR": self.runtime_dir},
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class StandIn:
    """A stand-in D-Bus service: a script beside this file, driven over its stdin. It prints "ready" once it owns its
    name on the bus and "sent" after each change it emits."""

    def __init__(self, script, args, env):
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), script)
        self.process = subprocess.Popen([sys.executable, path, *map(str, args)], env={**os.environ, **env},
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "ready"

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        assert self.process.stdout.readline().strip() == "sent"

    def stop(self):
        self.process.stdin.close()
        self.process.wait(10)


class Portal(StandIn):
    """A stand-in desktop portal (fake_portal.py) on a private bus; set() emits a colour-scheme change."""

    def __init__(self, bus, scheme, wrong_type=False):
        super().__init__("fake_portal.py", [scheme] + (["wrong-type"] if wrong_type else []),
                         {"DBUS_SESSION_BUS_ADDRESS": bus.address})

    def set(self, value):
        self.command(f"set {value}")


class AppServer:
    """The stand-in for the hosted app: routes set per test, and the /__report sink.

    With dropping set it accepts every connection and closes it unanswered; with silent set it takes every request
    and gives no answer until silent is cleared (then it closes the connection); fail() takes it down for good, open
    connections included (a new AppServer on the same URL brings it back). With a certificate (self_signed()) it
    serves https on the URL's host and port, whatever the URL's scheme."""

    def __init__(self, url=APP_URL, dropping=False, certificate=None):
        if not url:
            raise RuntimeError("BRENVO_APP_URL is not set: run the tests through ctest in a test build")
        parsed = urllib.parse.urlparse(url)
        self.url = url
        self.routes = {}
        self.reports = queue.Queue()
        self.requests = []
        self.dropping = dropping
        self.silent = False
        self._connections = set()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def setup(self):
                super().setup()
                server._connections.add(self.connection)

            def finish(self):
                server._connections.discard(self.connection)
                with contextlib.suppress(OSError):
                    super().finish()

            def handle(self):
                if server.dropping:
                    self.close_connection = True
                    return
                with contextlib.suppress(OSError):
                    super().handle()

            def _answer(self, method):
                if server.silent:
                    while server.silent:
                        time.sleep(0.05)
                    self.close_connection = True
                    return
                path = urllib.parse.urlparse(self.path).path
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                server.requests.append((method, self.path, dict(self.headers), body))
                if path == "/__report" and method == "POST":
                    try:
                        server.reports.put(json.loads(body.decode("utf-8")))
                    except ValueError:
                        server.reports.put({"unparsable": body.decode("utf-8", "replace")})
                    self._send(204, {}, b"")
                    return
                route = server.routes.get(path)
                if route is None:
                    self._send(404, {"Content-Type": "text/plain"}, b"not found")
                    return
                if callable(route):
                    route = route(self, method, body)
                status, headers, content = route
                if isinstance(content, str):
                    content = content.encode("utf-8")
                self._send(status, headers, content)

            def _send(self, status, headers, content):
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(content)))
                # Nothing is cached unless the route says how.
                if not any(name.lower() == "cache-control" for name in headers):
                    self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(content)

            def do_GET(self):
                self._answer("GET")

            def do_POST(self):
                self._answer("POST")

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.httpd = Server((parsed.hostname, parsed.port), Handler)
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def page(self, path, body_html, script="", headers=None):
        """Serves an HTML page whose script can call report(value)."""
        self.routes[path] = (200, {"Content-Type": "text/html; charset=utf-8", **(headers or {})}, page_html(body_html, script))

    def report(self, timeout=20, match=None):
        """The next report (that satisfies match, when given)."""
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise TimeoutError("no report from the page")
            try:
                value = self.reports.get(timeout=remaining)
            except queue.Empty:
                raise TimeoutError("no report from the page") from None
            if match is None or match(value):
                return value

    def fail(self):
        """The server goes away: nothing listens any more and every open connection is cut."""
        self.stop()
        for connection in list(self._connections):
            with contextlib.suppress(OSError):
                connection.shutdown(socket.SHUT_RDWR)

    def stop(self):
        self.silent = False
        self.httpd.shutdown()
        self.httpd.server_close()


def page_html(body_html, script=""):
    """An HTML page whose script can call report(value)."""
    return f"<!DOCTYPE html><html><head><meta charset='utf-8'><script>{REPORT_JS}</script></head>" \
           f"<body>{body_html}<script>{script}</script></body></html>"


class Listener:
    """A TCP listener on a free port of 127.0.0.1 that hands each connection it accepts to handle(), one at a time,
    on a thread of its own, until stop()."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                connection.settimeout(10)
                try:
                    self.handle(connection)
                except OSError:
                    pass

    def handle(self, connection):
        raise NotImplementedError

    def stop(self):
        self.listener.close()


def self_signed(directory, name="127.0.0.1"):
    """(certificate, key) files of a certificate for that name that nobody trusts, made here with openssl."""
    cert = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    alt = f"IP:{name}" if re.fullmatch(r"[\d.]+", name) else f"DNS:{name}"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", f"/CN={name}", "-addext", f"subjectAltName={alt}"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class TlsServer(Listener):
    """An HTTPS server whose certificate nobody trusts (self-signed, made here with openssl).

    Counts the connections that reach it and the requests that get through the handshake."""

    def __init__(self, directory):
        cert, key = self_signed(directory)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.connections = 0
        self.requests = 0
        super().__init__()
        self.url = f"https://127.0.0.1:{self.port}/"

    def handle(self, connection):
        self.connections += 1
        # ssl.SSLError is an OSError: a refused handshake ends here.
        with self.context.wrap_socket(connection, server_side=True) as tls:
            if tls.recv(65536):
                self.requests += 1
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 12\r\n"
                            b"Connection: close\r\n\r\n<p>open!</p>")


class NetworkManager(StandIn):
    """A stand-in for NetworkManager (fake_network_manager.py) on a private bus that the program takes as its system bus.

    The program's environment needs env(): GLib's network monitor then asks this one. set(state) changes the
    state (NetworkManager's numbers: 70 connected to the internet, 20 disconnected) and emits the change."""

    CONNECTED = 70
    DISCONNECTED = 20

    def __init__(self, state):
        self.bus = SessionBus()
        super().__init__("fake_network_manager.py", [state], {"DBUS_SYSTEM_BUS_ADDRESS": self.bus.address})

    def env(self):
        return {"DBUS_SYSTEM_BUS_ADDRESS": self.bus.address, "GIO_USE_NETWORK_MONITOR": "networkmanager"}

    def set(self, state):
        self.command(f"state {state}")

    def stop(self):
        super().stop()
        self.bus.stop()


class App:
    """The real brenvo-desktop, with a HOME of its own."""

    def __init__(self, display, home, bus=None, env=None, binary=None, cwd=None):
        self.home = home
        environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "DISPLAY": display.name if display else "",
            "XDG_RUNTIME_DIR": _runtime_dir(home),
            "LANG": "C.UTF-8",
            # Software GL only: the test machines have no GPU.
            "LIBGL_ALWAYS_SOFTWARE": "1",
        }
        if not display:
            del environment["DISPLAY"]
        if bus:
            environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        else:
            # No session bus at all: an address that nothing listens on.
            environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(home, "no-bus")
        environment.update(env or {})
        self.stderr_path = os.path.join(home, "stderr.log")
        self._stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([binary or BINARY], env=environment, stdout=subprocess.DEVNULL,
                                        stderr=self._stderr, start_new_session=True, cwd=cwd)
        self.display = display
        self._x = None

    def x(self):
        if self._x is None:
            self._x = xdisplay.Display(self.display.name)
        return self._x

    def window(self, title=TITLE, timeout=20):
        """The X window of this program with that title, once it is mapped (the program may be started by a
        wrapper that it runs below)."""
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        while time.monotonic() < deadline:
            found = find_window(self.x(), title, [self.process.pid, *descendants(self.process.pid)])
            if found is not None:
                return found
            if self.process.poll() is not None:
                raise RuntimeError(f"program exited with {self.process.returncode}: {self.stderr()}")
            time.sleep(0.1)
        raise TimeoutError(f"no window titled {title!r}")

    def request_close(self, window):
        """What the close button does: WM_DELETE_WINDOW through WM_PROTOCOLS."""
        d = self.x()
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        # The window may be gone already when the program is on its way out.
        window.send_event(event, event_mask=X.NoEventMask, onerror=lambda *_: None)
        d.flush()

    def close(self, window, timeout=20):
        """Closes the window as the close button does and returns the exit status.

        Without a window manager, GTK sometimes lets the first request pass unanswered on a loaded machine; the
        request is therefore repeated, once a second, until the process ends. A program that never ends fails the
        test with its state."""
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        requests = 0
        while True:
            self.request_close(window)
            requests += 1
            try:
                return self.process.wait(1)
            except subprocess.TimeoutExpired:
                if time.monotonic() >= deadline:
                    break
        raise AssertionError(f"the program did not end after {requests} close requests in {timeout * TIMEOUT_SCALE:.0f} s\n"
                             + self.state())

    def state(self):
        """What the program is doing, for a failure message: its threads, its window and its standard error."""
        lines = [f"process {self.process.pid}: " + ("running" if self.process.poll() is None
                                                    else f"exited with {self.process.returncode}")]
        # Threads by name, state and the kernel function they wait in (the main thread is the one named like the
        # program); the many threads of one kind (llvmpipe-0 ... llvmpipe-14) make one line.
        threads = collections.Counter()
        task_dir = f"/proc/{self.process.pid}/task"
        with contextlib.suppress(OSError):
            for task in os.listdir(task_dir):
                with contextlib.suppress(OSError):
                    with open(f"{task_dir}/{task}/stat") as f:
                        stat = f.read()
                    with open(f"{task_dir}/{task}/wchan") as f:
                        wchan = f.read().strip() or "-"
                    name = stat.split("(", 1)[1].rsplit(")", 1)[0].rstrip("0123456789")
                    state = stat.rsplit(")", 1)[1].split()[0]
                    threads[(task == str(self.process.pid), name, state, wchan)] += 1
        for (main, name, state, wchan), count in sorted(threads.items(), reverse=True):
            which = "main thread" if main else f"{count} thread{'s' if count > 1 else ''}"
            lines.append(f"  {which} {name!r}: state {state}, waiting in {wchan}")
        if self.display:
            with contextlib.suppress(Exception):
                found = find_window(self.x(), TITLE)
                lines.append("window: " + ("still mapped" if found is not None else "not mapped"))
        lines.append("standard error:\n" + (self.stderr() or "(empty)"))
        return "\n".join(lines)

    def wait(self, timeout=20):
        return self.process.wait(timeout * TIMEOUT_SCALE)

    def stderr(self, keep_sandbox_line=False):
        """What the program wrote to standard error. Its line about running without the sandbox is accepted (left
        out) only where the sandbox really cannot start."""
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        if keep_sandbox_line or sandbox_can_start():
            return text
        return "".join(line for line in text.splitlines(keepends=True) if not line.startswith(NO_SANDBOX_LINE))

    def stop(self):
        if self.process.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(10)
        if self._x is not None:
            self._x.close()
            self._x = None
        self._stderr.close()


def without_engine_bus_warnings(text):
    """The text less the warnings of the engine's sandboxed helpers (its D-Bus proxy and its web process) that they
    cannot reach a session bus that is not there: the program itself stays silent then."""
    def is_bus_warning(line):
        return re.match(r"^\*\* \((process|WebKitWebProcess):\d+\): WARNING \*\*: [\d:.]+: "
                        r"(Failed to connect to bus|Can't connect to a11y bus): ", line) is not None
    return "".join(line for line in text.splitlines(keepends=True) if line.strip() and not is_bus_warning(line))


_sandbox_can_start = None


def sandbox_can_start():
    """Whether bubblewrap can make, here, the namespaces and mounts that the engine's web-process sandbox needs (not
    in a chroot, nor in a container without user namespaces)."""
    global _sandbox_can_start
    if _sandbox_can_start is None:
        command = ["/usr/bin/bwrap", "--unshare-uts", "--unshare-pid", "--unshare-net", "--ro-bind", "/", "/",
                   "--dev", "/dev", "--proc", "/proc", "--", "true"]
        try:
            _sandbox_can_start = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                                timeout=30).returncode == 0
        except (OSError, subprocess.TimeoutExpired):
            _sandbox_can_start = False
    return _sandbox_can_start


def descendants(pid):
    """The pids of every process below pid, children first."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, queue_ = [], [pid]
    while queue_:
        for child in children.get(queue_.pop(0), []):
            found.append(child)
            queue_.append(child)
    return found


def web_processes(pid, timeout=20):
    """The pids of the program's web processes (below the sandbox's own processes when there is one)."""
    deadline = time.monotonic() + timeout * TIMEOUT_SCALE
    while True:
        found = []
        for child in descendants(pid):
            try:
                if os.path.basename(os.readlink(f"/proc/{child}/exe")) == "WebKitWebProcess":
                    found.append(child)
            except OSError:
                continue
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def _runtime_dir(home):
    path = os.path.join(home, ".runtime")
    os.makedirs(path, mode=0o700, exist_ok=True)
    return path


def find_window(d, title, pids=None):
    """A mapped window with that title (of one of those processes, when given)."""
    net_wm_name = d.intern_atom("_NET_WM_NAME")
    net_wm_pid = d.intern_atom("_NET_WM_PID")
    utf8 = d.intern_atom("UTF8_STRING")
    stack = [d.screen().root]
    while stack:
        window = stack.pop()
        try:
            prop = window.get_full_property(net_wm_name, utf8)
            attributes = window.get_attributes()
            if prop is not None and prop.value.decode("utf-8", "replace") == title and attributes.map_state == X.IsViewable:
                owner = window.get_full_property(net_wm_pid, X.AnyPropertyType) if pids is not None else None
                if pids is None or (owner is not None and owner.value[0] in pids):
                    return window
            stack.extend(window.query_tree().children)
        except Exception:  # windows come and go while we walk the tree
            continue
    return None


def process_windows(d, pid):
    """The titles of the mapped top-level windows that the process with that id made."""
    net_wm_pid = d.intern_atom("_NET_WM_PID")
    titles = []
    for window in d.screen().root.query_tree().children:
        try:
            prop = window.get_full_property(net_wm_pid, X.AnyPropertyType)
            if prop is not None and prop.value[0] == pid and window.get_attributes().map_state == X.IsViewable:
                titles.append(window_title(d, window))
        except Exception:  # windows come and go while we look
            continue
    return titles


class Accessibility:
    """The program's widgets as the accessibility tree shows them (accessibility.py), on the test's session bus."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "accessibility.py")

    def __init__(self, app, bus):
        self.app = app
        self.env = {**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address, "DISPLAY": app.display.name}

    def find(self, role, name):
        """The showing widgets of that role whose name contains name: dicts with name, x, y, width, height."""
        out = subprocess.run([sys.executable, self.SCRIPT, str(self.app.process.pid), role, name], env=self.env,
                             capture_output=True, text=True, timeout=60 * TIMEOUT_SCALE)
        return [w for w in json.loads(out.stdout or "[]") if w["showing"]] if out.returncode == 0 else []

    def wait(self, role, name, timeout=20):
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        while True:
            found = self.find(role, name)
            if found:
                return found[0]
            if time.monotonic() > deadline:
                raise TimeoutError(f"no {role} named {name!r}")
            time.sleep(0.2)

    def click(self, role, name, timeout=20):
        """A real click (XTest) in the middle of the widget."""
        widget = self.wait(role, name, timeout)
        xdotool(self.app.display, "mousemove", widget["x"] + widget["width"] // 2, widget["y"] + widget["height"] // 2,
                "click", 1)
        return widget


def window_title(d, window):
    prop = window.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
    return prop.value.decode("utf-8") if prop else None


def window_geometry(d, window):
    """(x, y, width, height) of the window on the root window."""
    geometry = window.get_geometry()
    origin = window.translate_coords(d.screen().root, 0, 0)
    return (-origin.x, -origin.y, geometry.width, geometry.height)


def screenshot(display, path, window_id=None):
    target = hex(window_id) if window_id else "root"
    subprocess.run(["import", "-display", display.name, "-window", target, path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pixel(path, x, y):
    """The '#RRGGBB' colour of one pixel of an image file."""
    out = subprocess.run(["convert", path, "-format", f"%[hex:p{{{x},{y}}}]", "info:"], check=True,
                         capture_output=True, text=True).stdout.strip()
    return "#" + out[:6].upper()


def wait_for_pixel(display, window_id, x, y, colour, path, timeout=20):
    """Screenshots the window until the pixel has that '#RRGGBB' colour; returns the last colour seen."""
    deadline = time.monotonic() + timeout
    seen = None
    while time.monotonic() < deadline:
        screenshot(display, path, window_id)
        seen = pixel(path, x, y)
        if seen == colour:
            break
        time.sleep(0.1)
    return seen


def page_text(display, window):
    """The text that the window's page shows, as the cashier would copy it: a click, Ctrl+A, Ctrl+C."""
    # The copy reaches the clipboard only after the web process has handled the keys, which a loaded machine or a
    # sanitizer build can take seconds to do: ask again until the clipboard holds something.
    deadline = time.monotonic() + 5 * TIMEOUT_SCALE
    while True:
        xdotool(display, "mousemove", "--window", window.id, 10, 10, "click", 1)
        xdotool(display, "key", "ctrl+a", "ctrl+c")
        time.sleep(0.3)
        text = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env={**os.environ, "DISPLAY": display.name},
                              capture_output=True, text=True, timeout=10).stdout
        if text.strip() or time.monotonic() > deadline:
            return text


def find_colour(display, window_id, colour, path):
    """The centre (x, y) of the region of the window drawn in that '#RRGGBB' colour, or None."""
    screenshot(display, path, window_id)
    out = subprocess.run(["convert", path, "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque", colour,
                          "-trim", "-format", "%w %h %X %Y", "info:"], check=True, capture_output=True, text=True).stdout
    width, height, x, y = (int(v) for v in out.split())
    if width <= 1 and height <= 1:
        return None
    return (x + width // 2, y + height // 2)


def xdotool(display, *args):
    """Real X input through the XTest extension."""
    subprocess.run(["xdotool", *map(str, args)], check=True, env={**os.environ, "DISPLAY": display.name},
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write_user_dirs(home, download_dir):
    """The test HOME's XDG user directories: only DOWNLOAD, as a path relative to HOME or absolute."""
    config = os.path.join(home, ".config")
    os.makedirs(config, exist_ok=True)
    value = download_dir if os.path.isabs(download_dir) else "$HOME/" + download_dir
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write(f'XDG_DOWNLOAD_DIR="{value}"\n')
