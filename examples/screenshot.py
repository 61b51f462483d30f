"""Takes the README's pictures: the real program showing the demo app, and its page for a server that does not
answer, on a private Xvfb.

Usage: screenshot.py BINARY URL DEMO.png OFFLINE.png
BINARY must be a build whose hosted URL is URL (http://127.0.0.1:<port>/), where this script serves the demo.
The desktop reports a dark preference through a stand-in portal, so the picture shows the theme panel live.
For the second picture nothing listens on URL: the window shows the program's own page.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import demo_routes  # noqa: E402
import harness  # noqa: E402

# The bar at the top of the demo, and the offline page's background; a pixel of each shows that the page, not a
# blank view, was captured.
BAR_COLOUR = "#0F1915"
OFFLINE_COLOUR = "#14201B"


def save(raw, output):
    # A palette keeps the picture small; flat colours and text survive it unchanged to the eye.
    subprocess.run(["/usr/bin/convert", raw, "-strip", "+dither", "-colors", "96",
                    "-define", "png:compression-level=9", output], check=True)
    print(f"screenshot: {output} ({os.path.getsize(output) // 1024} KiB)")


def offline_picture(display, binary, output):
    home = tempfile.mkdtemp(prefix="brenvo-shot-")
    app = harness.App(display, home, binary=binary)
    try:
        window = app.window()
        raw = os.path.join(home, "raw.png")
        if harness.wait_for_pixel(display, window.id, 20, 20, OFFLINE_COLOUR, raw) != OFFLINE_COLOUR:
            raise RuntimeError("the window does not show the offline page")
        # After the third failed attempt, 2 + 4 s in, the page counts down the 8 s to the next one.
        time.sleep(6.5)
        harness.screenshot(display, raw, window.id)
        save(raw, output)
    finally:
        app.stop()
        shutil.rmtree(home, ignore_errors=True)


def main(binary, url, output, offline_output):
    display = harness.Xvfb()
    bus = harness.SessionBus()
    portal = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "tests", "e2e", "fake_portal.py"), "1"],
                              env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address},
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    home = tempfile.mkdtemp(prefix="brenvo-shot-")
    server = harness.AppServer(url)
    app = None
    try:
        if portal.stdout.readline().strip() != "ready":
            raise RuntimeError("the stand-in portal did not start")
        demo_routes.serve_demo(server)
        app = harness.App(display, home, bus=bus, binary=binary)
        window = app.window()
        demo_routes.wait_for(server, lambda r: r.get("pagina") == "inicio" and r.get("pintado"), timeout=30)
        raw = os.path.join(home, "raw.png")
        harness.screenshot(display, raw, window.id)
        if harness.pixel(raw, 5, 5) != BAR_COLOUR:
            raise RuntimeError(f"the picture does not show the demo (pixel 5,5 is {harness.pixel(raw, 5, 5)})")
        save(raw, output)
        app.stop()
        app = None
        server.stop()
        server = None
        offline_picture(display, binary, offline_output)
    finally:
        if app is not None:
            app.stop()
        if server is not None:
            server.stop()
        portal.stdin.close()
        portal.wait(10)
        bus.stop()
        display.stop()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
