"""The page zoom of a till: zoom= at start, the zoom keys' steps kept across restarts, and zoom-keys=false."""
import time

import harness
from test_settings import write_user_settings

PAGE = """
addEventListener('keydown', (e) => report({ type: 'keydown', key: e.key, ctrl: e.ctrlKey }));
addEventListener('resize', () => report({ width: innerWidth }));
report({ width: innerWidth, ready: true });
"""


def width_after(server, predicate, timeout=20):
    return server.report(timeout=timeout, match=lambda r: "width" in r and predicate(r["width"]))["width"]


def near(expected):
    return lambda width: abs(width - expected) <= 1


def test_the_zoom_keys_step_the_page_and_the_choice_survives_a_restart(display, server, launch, home):
    write_user_settings(home, "[Till]\nzoom=125\n")
    server.page("/", "<p>caixa</p>", PAGE)
    app = launch()
    window = app.window()
    _, _, view_width, _ = harness.window_geometry(app.x(), window)
    width_after(server, near(view_width / 1.25))
    harness.xdotool(display, "mousemove", "--window", window.id, 300, 300, "click", 1)
    # 125 -> 110 -> 100, then back up through the keypad's plus to 110.
    harness.xdotool(display, "key", "ctrl+minus")
    width_after(server, near(view_width / 1.10))
    harness.xdotool(display, "key", "ctrl+minus")
    width_after(server, near(view_width / 1.00))
    harness.xdotool(display, "key", "ctrl+KP_Add")
    width_after(server, near(view_width / 1.10))
    assert app.close(window) == 0
    # None of them reached the page.
    keys = []
    while not server.reports.empty():
        report = server.reports.get()
        if report.get("type") == "keydown" and report["key"] not in ("Control_L", "Control"):
            keys.append(report)
    assert keys == []

    app = launch()
    window = app.window()
    width_after(server, near(view_width / 1.10))
    harness.xdotool(display, "mousemove", "--window", window.id, 300, 300, "click", 1)
    harness.xdotool(display, "key", "ctrl+0")
    width_after(server, near(view_width / 1.25))
    assert app.close(window) == 0

    # A new setting from the installer starts every cashier anew.
    write_user_settings(home, "[Till]\nzoom=150\n")
    app = launch()
    app.window()
    width_after(server, near(view_width / 1.50))


def test_with_the_zoom_keys_off_the_page_gets_them(display, server, launch, home):
    write_user_settings(home, "[Till]\nzoom-keys=false\n")
    server.page("/", "<p>caixa</p>", PAGE)
    app = launch()
    window = app.window()
    assert server.report()["width"] == 1280
    harness.xdotool(display, "mousemove", "--window", window.id, 300, 300, "click", 1)
    harness.xdotool(display, "key", "ctrl+plus", "ctrl+equal", "ctrl+minus")
    for key in ["+", "=", "-"]:
        report = server.report(match=lambda r: r.get("type") == "keydown" and r["key"] not in ("Control", "Shift"))
        assert (report["key"], report["ctrl"]) == (key, True)
    time.sleep(0.5)
    assert not [r for r in list(server.reports.queue) if "width" in r and r["width"] != 1280]
