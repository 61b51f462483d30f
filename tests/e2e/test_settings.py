"""The installer's settings file: the user's settings.ini beside the system's, read at start.

A damaged file costs only its bad lines, each said once on standard error; the good keys still apply (the zoom is
the one that a page can see).
"""
import os

import harness

SIZE_PAGE = "report({ width: innerWidth, height: innerHeight });"


def write_user_settings(home, text):
    directory = os.path.join(home, ".config", "com.brenvo.desktop")
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "settings.ini")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def test_a_damaged_file_says_each_bad_line_and_keeps_the_good_keys(server, launch, home):
    path = write_user_settings(home, "[Till]\n"
                                     "zoom=125\n"
                                     "fullscreen=sim\n"
                                     "zom=110\n"
                                     "keep-screen-on\n"
                                     "hide-cursor=false\n")
    server.page("/", "<p>app</p>", SIZE_PAGE)
    app = launch()
    inner = server.report()
    _, _, width, _ = harness.window_geometry(app.x(), app.window())
    # The engine's page zoom: the page lays out in 1 / 1.25 of the view's pixels.
    assert abs(inner["width"] - width / 1.25) <= 1, (inner, width)
    lines = [line for line in app.stderr().splitlines() if line.startswith("brenvo-desktop: ")]
    assert lines == [
        f'brenvo-desktop: {path}:3: fullscreen: "sim" is not true or false; ignored',
        f"brenvo-desktop: {path}:4: zom: unknown key; ignored",
        f"brenvo-desktop: {path}:5: keep-screen-on: not a key = value line; ignored",
    ]
    # The bad fullscreen line left the window as it always was.
    assert width == 1280


def test_without_a_settings_file_nothing_is_said_and_nothing_changes(server, launch):
    server.page("/", "<p>app</p>", SIZE_PAGE)
    app = launch()
    assert server.report() == {"width": 1280, "height": 800}
    app.window()
    assert harness.without_engine_bus_warnings(app.stderr()) == ""
