"""The built application directory started through AppRun: the window, and an engine that runs from the bundle."""
import os
import struct
import threading
import time

import pytest

import harness

APPDIR = os.path.join(os.environ.get("BRENVO_BUILD_DIR", ""), "Brenvo.AppDir")
HOST_LIB = "/usr/lib/x86_64-linux-gnu/"

pytestmark = pytest.mark.skipif(not os.path.exists(os.path.join(APPDIR, "AppRun")),
                                reason="Brenvo.AppDir is not built (cmake --build <build> --target appdir)")


class TlsProbe(harness.Listener):
    """Records whether a client opened with a TLS ClientHello; it then hangs up."""

    def __init__(self):
        self.client_hello = threading.Event()
        super().__init__()

    def handle(self, connection):
        data = b""
        while len(data) < 6:
            chunk = connection.recv(6 - len(data))
            if not chunk:
                break
            data += chunk
        # A handshake record (22) whose first message is a ClientHello (1).
        if len(data) == 6 and data[0] == 0x16 and data[5] == 0x01:
            self.client_hello.set()


@pytest.fixture
def tls_probe():
    probe = TlsProbe()
    yield probe
    probe.stop()


def silence_wav(seconds=0.3, rate=8000):
    """A mono 16-bit PCM WAV file of silence."""
    samples = b"\0\0" * int(seconds * rate)
    header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    return header + b"data" + struct.pack("<I", len(samples)) + samples


def helper_processes(pid, timeout=20):
    """{executable name: pid} of the program's web and network processes (the web process below the sandbox's)."""
    deadline = time.monotonic() + timeout
    while True:
        helpers = {}
        for child in harness.descendants(pid):
            try:
                helpers[os.path.basename(os.readlink(f"/proc/{child}/exe"))] = child
            except OSError:
                continue
        if {"WebKitWebProcess", "WebKitNetworkProcess"} <= helpers.keys() or time.monotonic() > deadline:
            return helpers
        time.sleep(0.1)


def bundle_as_seen_by(pid, appdir, executable):
    """The bundle's path in the process's own view, once its executable is known to be the bundle's file: the
    sandbox may reach the bundle by another name (a bundle below /var/tmp is seen below /tmp there)."""
    assert os.path.samefile(f"/proc/{pid}/exe", os.path.join(appdir, executable)), os.readlink(f"/proc/{pid}/exe")
    seen = os.readlink(f"/proc/{pid}/exe")
    assert seen.endswith("/" + executable), seen
    return seen[:-len("/" + executable)]


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6 and "/" in line}


def test_appdir_window_engine_tls_and_media_come_from_the_bundle(server, launch, home, tls_probe):
    # The page plays a short sound (the web process needs an audio sink for it; muted, so that it may start without
    # a user gesture) and fetches over HTTPS from the probe, whose certificate never comes: the fetch fails, after
    # the TLS handshake has begun.
    server.routes["/silence.wav"] = (200, {"Content-Type": "audio/wav"}, silence_wav())
    server.page("/", "<p>bundle</p>", f"""
        const https = fetch('https://127.0.0.1:{tls_probe.port}/probe').then(() => 'loaded', (error) => String(error));
        const audio = new Audio('/silence.wav');
        audio.muted = true;
        const played = new Promise((resolve) => {{
            audio.onended = () => resolve('ended');
            audio.onerror = () => resolve('error ' + (audio.error && audio.error.message));
        }});
        audio.play().catch((error) => report({{ play: String(error) }}));
        Promise.all([https, played]).then(([https, audio]) => report({{ https, audio }}));
    """)
    app = launch(binary=os.path.join(APPDIR, "AppRun"))
    window = app.window()
    assert harness.window_title(app.x(), window) == harness.TITLE
    # Docks match the window to the desktop entry through the class part of WM_CLASS.
    with open(os.path.join(APPDIR, "com.brenvo.desktop.desktop")) as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    assert window.get_wm_class() == ("brenvo-desktop", entry["StartupWMClass"])
    report = server.report(timeout=30)
    assert "https" in report
    assert tls_probe.client_hello.wait(10), "the network process never began a TLS handshake"

    appdir = os.path.realpath(APPDIR)
    assert os.readlink(f"/proc/{app.process.pid}/exe") == f"{appdir}/usr/bin/brenvo-desktop"
    helpers = helper_processes(app.process.pid)
    engine = "usr/lib/x86_64-linux-gnu/webkit2gtk-4.1"
    assert {"WebKitWebProcess", "WebKitNetworkProcess"} <= helpers.keys(), helpers
    web_appdir = bundle_as_seen_by(helpers["WebKitWebProcess"], appdir, f"{engine}/WebKitWebProcess")
    assert bundle_as_seen_by(helpers["WebKitNetworkProcess"], appdir, f"{engine}/WebKitNetworkProcess") == appdir
    web = mapped_files(helpers["WebKitWebProcess"])
    network = mapped_files(helpers["WebKitNetworkProcess"])

    for library in ("libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libglib-2.0.so.0", "libsoup-3.0.so.0"):
        assert f"{web_appdir}/usr/lib/x86_64-linux-gnu/{library}" in web, library
        assert not any(path.startswith(HOST_LIB + library.split(".so")[0] + ".so") for path in web | network), library
    assert f"{web_appdir}/{engine}/injected-bundle/libwebkit2gtkinjectedbundle.so" in web

    # HTTPS: the bundle's TLS backend, not the host's.
    assert f"{appdir}/usr/lib/x86_64-linux-gnu/gio/modules/libgiognutls.so" in network
    # No host GIO module (dconf, GVFS, proxy), built against another GLib, is loaded.
    assert not [path for path in web | network if path.startswith(HOST_LIB + "gio/modules/")]

    # Media: the tone ran on the bundle's GStreamer and plugins, and the web process survived it.
    assert report.get("audio") == "ended", report
    assert f"{web_appdir}/usr/lib/x86_64-linux-gnu/libgstreamer-1.0.so.0" in web
    assert f"{web_appdir}/usr/lib/gstreamer-1.0/libgstcoreelements.so" in web
    assert not any(path.startswith(HOST_LIB + "gstreamer-1.0/") or path.startswith(HOST_LIB + "libgst") for path in web)
    # Its plugin registry is the bundle's own, not the one that the host's media programs share.
    assert os.path.isfile(os.path.join(home, ".cache", "com.brenvo.desktop", "gstreamer-1.0-registry.x86_64.bin"))
    assert not os.path.exists(os.path.join(home, ".cache", "gstreamer-1.0"))

    assert app.close(window) == 0
