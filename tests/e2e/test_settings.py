"""The installer's settings file: the user's settings.ini beside the system's, read at start.

A damaged file costs only its bad lines, each said once on standard error; the good keys still apply (the zoom is
the one that a page can see).
"""
import os
import shutil
import subprocess

import pytest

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


def system_settings_binary(tmp_path, text):
    """A start of the program that sees `text` as /etc/brenvo-desktop/settings.ini: in a mount namespace of its own,
    over an overlay of /etc, so that the machine's /etc is not touched. None where that cannot be made (no root, or
    no mount namespaces)."""
    system = tmp_path / "system.ini"
    system.write_text(text, encoding="utf-8")
    upper, work = tmp_path / "upper", tmp_path / "work"
    upper.mkdir()
    work.mkdir()
    inner = tmp_path / "inner.sh"
    inner.write_text("set -e\n"
                     f"mount -t overlay overlay -o lowerdir=/etc,upperdir={upper},workdir={work} /etc\n"
                     f"mkdir -p /etc/brenvo-desktop\ncp {system} /etc/brenvo-desktop/settings.ini\n"
                     f"exec {harness.BINARY}\n")
    outer = tmp_path / "start.sh"
    outer.write_text(f"#!/bin/sh\nexec unshare -m --propagation private /bin/sh {inner}\n")
    outer.chmod(0o755)
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                            f"mount -t overlay overlay -o lowerdir=/etc,upperdir={upper},workdir={work} /etc"],
                           capture_output=True)
    shutil.rmtree(work)
    work.mkdir()
    return str(outer) if probe.returncode == 0 else None


def test_the_users_key_wins_over_the_systems_and_the_systems_others_stay(display, server, launch, home, tmp_path):
    binary = system_settings_binary(tmp_path, "[Till]\nzoom=150\nzoom-keys=false\n")
    if binary is None:
        pytest.skip("no mount namespace with an overlay of /etc here (needs root)")
    write_user_settings(home, "[Till]\nzoom=110\n")
    server.page("/", "<p>app</p>", SIZE_PAGE + "addEventListener('keydown', (e) => report({ key: e.key }));")
    app = launch(binary=binary)
    inner = server.report()
    window = app.window()
    assert abs(inner["width"] - 1280 / 1.10) <= 1, inner
    # The system's zoom-keys=false still holds: the page gets Ctrl+minus.
    harness.xdotool(display, "mousemove", "--window", window.id, 300, 300, "click", 1)
    harness.xdotool(display, "key", "ctrl+minus")
    assert server.report(match=lambda r: r.get("key") not in (None, "Control")) == {"key": "-"}
    assert not os.path.exists("/etc/brenvo-desktop")
