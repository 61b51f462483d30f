"""The screen kept on while a till's window is open: the inhibit call on the session bus (a stand-in portal) and its
release, and on a bare X server the X screen-saver extension held off until the program ends."""
import os
import signal
import subprocess
import sys
import time

from Xlib import X, display as xdisplay
from Xlib.ext import screensaver

import harness
from test_settings import write_user_settings


class InhibitPortal:
    """fake_inhibit.py on the test's bus; lines() waits for what it says."""

    def __init__(self, bus):
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_inhibit.py")
        self.process = subprocess.Popen([sys.executable, path], env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address},
                                        stdout=subprocess.PIPE, text=True)
        assert self.next() == "ready"

    def next(self):
        return self.process.stdout.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def test_the_hold_is_asked_of_the_portal_and_given_back_at_close(server, launch, home, bus):
    write_user_settings(home, "[Till]\nkeep-screen-on=true\n")
    server.page("/", "<p>caixa</p>", "report('ready');")
    portal = InhibitPortal(bus)
    try:
        app = launch(bus=bus)
        window = app.window()
        # Idle: the screen saver and blanking.
        assert portal.next() == "inhibit 8 O caixa está aberto"
        assert app.close(window) == 0
        assert portal.next() in ("closed", "gone")
    finally:
        portal.stop()


def test_without_the_setting_a_normal_window_asks_nothing(server, launch, bus):
    server.page("/", "<p>caixa</p>", "report('ready');")
    portal = InhibitPortal(bus)
    try:
        app = launch(bus=bus)
        window = app.window()
        server.report()
        assert app.close(window) == 0
    finally:
        portal.stop()
    assert portal.process.stdout.read().strip() == ""


def saver_state(d):
    return d.screen().root.screensaver_query_info().state


def wait_for_state(d, state, timeout):
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while saver_state(d) != state:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def test_on_a_bare_x_server_the_screen_saver_is_held_off_until_the_program_ends(server, home):
    # A full-screen till keeps the screen on by default.
    write_user_settings(home, "[Till]\nfullscreen=true\n")
    server.page("/", "<p>caixa</p>", "report('ready');")
    x_server = harness.Xvfb()
    d = xdisplay.Display(x_server.name)
    app = None
    try:
        # The saver comes after one idle second.
        d.set_screen_saver(1, 0, X.DontPreferBlanking, X.AllowExposures)
        d.sync()
        assert wait_for_state(d, screensaver.StateOn, 5), "the X server's screen saver never came on by itself"
        app = harness.App(x_server, home)
        app.window()
        server.report()
        d.force_screen_saver(X.ScreenSaverReset)
        d.sync()
        assert not wait_for_state(d, screensaver.StateOn, 3)
        os.killpg(app.process.pid, signal.SIGKILL)
        app.wait()
        assert wait_for_state(d, screensaver.StateOn, 5)
    finally:
        if app:
            app.stop()
        d.close()
        x_server.stop()
