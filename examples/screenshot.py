"""Takes the README's picture: the real program showing the demo app, on a private Xvfb.

Usage: screenshot.py BINARY URL OUTPUT.png
BINARY must be a build whose hosted URL is URL (http://127.0.0.1:<port>/), where this script serves the demo.
The desktop reports a dark preference through a stand-in portal, so the picture shows the theme panel live.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import demo_routes  # noqa: E402
import harness  # noqa: E402

# The bar at the top of the demo; a pixel of it shows that the page, not a blank view, was captured.
BAR_COLOUR = "#0F1915"


def main(binary, url, output):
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
        # A palette keeps the picture small; flat colours and text survive it unchanged to the eye.
        subprocess.run(["/usr/bin/convert", raw, "-strip", "+dither", "-colors", "96",
                        "-define", "png:compression-level=9", output], check=True)
        print(f"screenshot: {output} ({os.path.getsize(output) // 1024} KiB)")
    finally:
        if app is not None:
            app.stop()
        server.stop()
        portal.stdin.close()
        portal.wait(10)
        bus.stop()
        display.stop()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
