"""The main window as the X server and window manager protocols see it, and the start-up failures."""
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
        assert app.stderr() == ""
    finally:
        if portal:
            portal.stop()
