"""The main window as the X server and window manager protocols see it, and the start-up failures."""
import os
import signal
import time

import pytest
from Xlib import Xutil

import harness


def blank_app(server):
    server.page("/", "<p>app</p>")


def test_main_window_title_size_centre_and_minimum(server, launch):
    blank_app(server)
    app = launch()
    window = app.window()
    d = app.x()
    assert harness.window_title(d, window) == "Brenvo \u2014 Ponto de Venda"
    x, y, width, height = harness.window_geometry(d, window)
    assert (width, height) == (1280, 800)
    screen = d.screen()
    assert (x, y) == ((screen.width_in_pixels - 1280) // 2, (screen.height_in_pixels - 800) // 2)
    hints = window.get_wm_normal_hints()
    assert hints.flags & Xutil.PMinSize
    assert (hints.min_width, hints.min_height) == (380, 640)


def no_primary_monitor_shim():
    """The preload library that hides GDK's primary monitor, as the test build makes it."""
    path = os.path.join(os.environ.get("BRENVO_BUILD_DIR", ""), "tests", "no_primary_monitor.so")
    assert os.path.exists(path), "the test build makes " + path
    return path


def test_without_a_primary_monitor_the_window_keeps_its_size_and_is_centred(server, launch):
    blank_app(server)
    app = launch(env={"LD_PRELOAD": no_primary_monitor_shim()})
    window = app.window()
    d = app.x()
    screen = d.screen()
    assert harness.window_geometry(d, window) == (
        (screen.width_in_pixels - 1280) // 2, (screen.height_in_pixels - 800) // 2, 1280, 800)


@pytest.mark.parametrize("screen_size", [(1024, 768), (1366, 768)])
def test_on_a_small_screen_the_whole_window_is_on_the_screen(server, home, screen_size):
    blank_app(server)
    display = harness.Xvfb(*screen_size)
    app = harness.App(display, home)
    try:
        x, y, width, height = harness.window_geometry(app.x(), app.window())
        screen_width, screen_height = screen_size
        assert x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height, (x, y, width, height)
        assert width >= 380 and height >= 640
        # As large as the screen allows, up to the usual 1280 x 800.
        assert (width, height) == (min(1280, screen_width), min(800, screen_height))
    finally:
        app.stop()
        display.stop()


INNER_SIZE_PAGE = "report({ width: innerWidth, height: innerHeight });"


DESKTOP_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "com.brenvo.desktop.desktop")


# (logical width, height, scale): a full HD output, a small one, and full HD at scale 2 (960 x 540 logical), which is
# smaller than the minimum.
@pytest.mark.parametrize("output", [(1920, 1080, 1), (1024, 768, 1), (960, 540, 2)])
def test_on_a_wayland_compositor_without_primary_monitor(server, home, output):
    # The page's own size is the web view; the compositor's log has the whole window, title bar included.
    server.page("/", "<p>app</p>", INNER_SIZE_PAGE)
    width, height, scale = output
    compositor = harness.Weston(width, height, scale=scale)
    app = harness.App(None, home, env=compositor.env())
    try:
        inner = server.report(timeout=30)
        window_width, window_height = compositor.window_geometry()
        assert app.process.poll() is None
        if output == (1920, 1080, 1):
            assert (inner["width"], inner["height"]) == (1280, 800)
        # The whole window is on the output, title bar included.
        assert window_width <= width and window_height <= height, (window_width, window_height)
        title_bar = window_height - inner["height"]
        # The minimum that the window asks of the compositor is the content's 380 x 640 with the title bar on top,
        # except where the output is smaller: the window then fits the output.
        min_width, min_height = (int(v) for v in compositor.toplevel_requests("set_min_size")[-1].split(", "))
        assert (min_width, min_height - title_bar) == (min(380, width), min(640, height - title_bar))
        assert inner["width"] >= min_width and inner["height"] >= min_height - title_bar
        # The desktop finds the menu entry and the icon by the app id: the desktop file's name (GTK sends the
        # program's name first, right before it).
        assert compositor.toplevel_requests("set_app_id")[-1] == f'"{os.path.basename(DESKTOP_FILE)[:-len(".desktop")]}"'
    finally:
        app.stop()
        compositor.stop()


def test_the_x11_window_class_is_the_desktop_files_startup_class(server, launch):
    blank_app(server)
    app = launch()
    window = app.window()
    with open(DESKTOP_FILE) as f:
        startup_class = next(line.split("=", 1)[1].strip() for line in f if line.startswith("StartupWMClass="))
    assert startup_class in window.get_wm_class()


def test_close_request_ends_the_process_with_status_zero(server, launch):
    blank_app(server)
    app = launch()
    window = app.window()
    assert app.close(window) == 0


def test_two_instances_run_at_once(server, launch, home, tmp_path):
    blank_app(server)
    first = launch()
    second = launch(home=str(tmp_path))
    first.window()
    deadline = time.monotonic() + 20
    while len(_windows_titled(first.x(), harness.TITLE)) < 2:
        assert time.monotonic() < deadline, "the second instance opened no window"
        assert first.process.poll() is None and second.process.poll() is None
        time.sleep(0.2)
    assert first.process.poll() is None and second.process.poll() is None


def _windows_titled(d, title):
    found = []
    stack = [d.screen().root]
    while stack:
        w = stack.pop()
        try:
            if harness.window_title(d, w) == title and w.get_attributes().map_state == 2:
                found.append(w)
            stack.extend(w.query_tree().children)
        except Exception:
            continue
    return found


def test_no_display_is_fatal_before_any_window(home):
    app = harness.App(None, home)
    try:
        status = app.wait(20)
        assert status == -signal.SIGABRT
        assert "Failed to initialize gtk backend!" in app.stderr()
    finally:
        app.stop()




SCHEME_PAGE = """
const query = matchMedia('(prefers-color-scheme: dark)');
report({ dark: query.matches });
query.addEventListener('change', (e) => report({ dark: e.matches }));
"""


def test_dark_preference_at_start_and_flipped_while_running(server, launch, bus):
    server.page("/", "<p>theme</p>", SCHEME_PAGE)
    portal = harness.Portal(bus, 1)
    try:
        app = launch(bus=bus)
        assert server.report() == {"dark": True}
        portal.set(0)
        assert server.report() == {"dark": False}
        portal.set(1)
        assert server.report() == {"dark": True}
        assert app.process.poll() is None
    finally:
        portal.stop()


@pytest.mark.parametrize("situation", ["no-bus", "no-portal", "wrong-type"])
def test_start_up_goes_on_without_a_usable_portal(server, launch, bus, situation):
    server.page("/", "<p>theme</p>", SCHEME_PAGE)
    portal = harness.Portal(bus, 1, wrong_type=True) if situation == "wrong-type" else None
    try:
        app = launch(bus=None if situation == "no-bus" else bus)
        app.window()
        assert server.report() == {"dark": False}
        assert harness.without_engine_bus_warnings(app.stderr()) == ""
    finally:
        if portal:
            portal.stop()
