"""A till: the window full screen and locked on a bare X server, under weston and on the named monitor of two.

F11, Escape, the page's Fullscreen API, the window manager's close and window.close() leave it full screen and
running; Ctrl+Shift+Q and "Fechar" end it with 0. The context menu holds only the editing items.
"""
import os
import re
import subprocess
import time

import pytest

import harness
from test_settings import write_user_settings

KEYS_PAGE = """
document.body.style.background = '#3a7d44';
addEventListener('keydown', (e) => {
  report({ type: 'keydown', key: e.key, ctrl: e.ctrlKey, shift: e.shiftKey });
  if (e.key === 'c') { report('closing'); setTimeout(() => window.close(), 100); }
});
addEventListener('keyup', (e) => report({ type: 'keyup', key: e.key }));
addEventListener('mousedown', () => {
  document.documentElement.requestFullscreen().then(() => report('fullscreen'), (e) => report('refused ' + e));
});
document.addEventListener('fullscreenchange', () => report({ fullscreenElement: !!document.fullscreenElement }));
report({ ready: true, width: innerWidth, height: innerHeight });
"""


def till(home, extra=""):
    write_user_settings(home, "[Till]\nfullscreen=true\n" + extra)


def keydown(server, key):
    return server.report(match=lambda r: isinstance(r, dict) and r.get("type") == "keydown" and r.get("key") == key)


def covers(app, window, size):
    """Waits until the window lies exactly over the screen of that size."""
    deadline = time.monotonic() + 20 * harness.TIMEOUT_SCALE
    while True:
        geometry = harness.window_geometry(app.x(), window)
        if geometry == (0, 0, *size):
            return
        assert time.monotonic() < deadline, geometry
        time.sleep(0.1)


def test_on_a_bare_x_server_the_till_fills_the_screen_and_stays(display, server, launch, home, bus):
    till(home)
    server.page("/", "<p>caixa</p>", KEYS_PAGE)
    app = launch(bus=bus)
    ready = server.report(match=lambda r: isinstance(r, dict) and r.get("ready"))
    window = app.window()
    covers(app, window, (1920, 1080))
    assert (ready["width"], ready["height"]) == (1920, 1080)

    for key in ["F11", "Escape"]:
        harness.xdotool(display, "key", key)
        keydown(server, key)
    # The page's Fullscreen API works inside the window and Escape leaves it there, not the window's.
    harness.xdotool(display, "mousemove", 600, 600, "click", 1)
    assert server.report(match=lambda r: r == "fullscreen" or str(r).startswith("refused")) == "fullscreen"
    harness.xdotool(display, "key", "Escape")
    server.report(match=lambda r: isinstance(r, dict) and r.get("fullscreenElement") is False)
    # The window manager's close and the page's own.
    app.request_close(window)
    harness.xdotool(display, "key", "c")
    server.report(match=lambda r: r == "closing")
    time.sleep(1)
    assert app.process.poll() is None
    covers(app, window, (1920, 1080))
    harness.xdotool(display, "key", "a")
    keydown(server, "a")

    # Ctrl+Shift+Q asks; the page sees nothing of it.
    harness.xdotool(display, "key", "ctrl+shift+q")
    accessibility = harness.Accessibility(app, bus)
    accessibility.wait("label", "Fechar o Brenvo?")
    accessibility.click("push button", "Fechar")
    assert app.wait() == 0
    seen = []
    while not server.reports.empty():
        seen.append(server.reports.get())
    assert not [r for r in seen if isinstance(r, dict) and r.get("key") in ("Q", "q")], seen


GREEN = "#3A7D44"


def test_under_a_headless_wayland_compositor_the_till_fills_its_output(server, home):
    till(home)
    server.page("/", "<p>caixa</p>", KEYS_PAGE)
    compositor = harness.Weston(1366, 768)
    app = harness.App(None, home, env=compositor.env())
    try:
        ready = server.report(match=lambda r: isinstance(r, dict) and r.get("ready"), timeout=30)
        assert (ready["width"], ready["height"]) == (1366, 768)
        assert compositor.window_geometry() == (1366, 768)
        with open(compositor.log, encoding="utf-8", errors="replace") as f:
            assert re.search(r"xdg_toplevel@\d+\.set_fullscreen\(wl_output@\d+\)", f.read())
    finally:
        app.stop()
        compositor.stop()


@pytest.mark.parametrize("monitor,filled", [("screen1", 1), ("screen0", 0)])
def test_on_two_outputs_the_till_goes_to_the_named_one(server, home, tmp_path, monitor, filled):
    till(home, f"monitor={monitor}\n")
    server.page("/", "<p>caixa</p>", KEYS_PAGE)
    x_server = harness.Xvfb(2600, 900)
    compositor = harness.Weston(1280, 800, outputs=2, x_display=x_server)
    app = harness.App(None, home, env=compositor.env())
    try:
        ready = server.report(match=lambda r: isinstance(r, dict) and r.get("ready"), timeout=30)
        assert (ready["width"], ready["height"]) == (1280, 800)
        outputs = compositor.output_windows(2)
        # Both output windows open at the X server's origin: side by side, each can be seen whole.
        harness.xdotool(x_server, "windowmove", outputs[1], 1300, 0)
        shot = str(tmp_path / "output.png")
        # The named output shows the page from corner to corner; the other one does not show it at all.
        corners = [(1, 1), (1278, 1), (1, 798), (1278, 798), (640, 400)]
        seen = harness.wait_for_pixel(x_server, outputs[filled], 640, 400, GREEN, shot)
        assert seen == GREEN
        assert [harness.pixel(shot, x, y) for x, y in corners] == [GREEN] * len(corners)
        harness.screenshot(x_server, shot, outputs[1 - filled])
        assert GREEN not in [harness.pixel(shot, x, y) for x, y in corners]
        assert app.process.poll() is None
    finally:
        app.stop()
        compositor.stop()
        x_server.stop()


def test_a_monitor_that_is_not_there_is_said_and_the_till_opens_where_it_would(server, launch, home):
    till(home, "monitor=HDMI-9\n")
    server.page("/", "<p>caixa</p>", KEYS_PAGE)
    app = launch()
    covers(app, app.window(), (1920, 1080))
    assert "brenvo-desktop: monitor HDMI-9 is not connected (monitors: screen); full screen where the window opens" \
        in app.stderr().splitlines()


MENU_PAGE = """
document.body.style.margin = '0';
report({ ready: true });
"""
MENU_BODY = """
<input id="field" value="cupom 123" style="position:absolute; left:100px; top:100px; width:300px; height:40px">
<a href="/outra" style="position:absolute; left:100px; top:300px; font-size:40px">outra página</a>
<img src="data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="
     style="position:absolute; left:100px; top:500px; width:200px; height:100px">
"""
EDITING = {"Cut", "Copy", "Paste", "Paste As Plain Text", "Delete", "Select All"}


def menu_items(accessibility, timeout=10):
    """The names of the menu items showing, once some are (and have stopped coming)."""
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    names = []
    while time.monotonic() < deadline:
        found = sorted(w["name"] for w in accessibility.find("menu item", ""))
        if found and found == names:
            return set(found)
        names = found
        time.sleep(0.3)
    return set(names)


@pytest.mark.parametrize("is_till", [False, True])
def test_in_a_till_the_context_menu_holds_only_editing_items(display, server, launch, home, bus, is_till):
    if is_till:
        till(home)
    server.page("/", MENU_BODY, MENU_PAGE)
    app = launch(bus=bus)
    server.report()
    accessibility = harness.Accessibility(app, bus)
    window = app.window()
    menus = {}
    for name, (x, y) in {"field": (250, 120), "link": (150, 330), "image": (200, 550), "page": (900, 700)}.items():
        if name == "field":
            harness.xdotool(display, "mousemove", "--window", window.id, x, y, "click", 1, "key", "ctrl+a")
        harness.xdotool(display, "mousemove", "--window", window.id, x, y, "click", 3)
        menus[name] = menu_items(accessibility, timeout=5)
        harness.xdotool(display, "key", "Escape")
        time.sleep(0.3)
    if not is_till:
        # The engine's menu, as a reference that the clicks hit what they aim at.
        assert "Open Link" in menus["link"] and "Reload" in menus["page"], menus
        return
    assert menus["field"] and menus["field"] <= EDITING, menus
    assert {"Cut", "Copy", "Paste", "Select All"} <= menus["field"], menus
    for name in ["link", "image", "page"]:
        assert menus[name] <= EDITING, menus
