"""One program per data store: a second start brings the first window to the front and ends with 0, with or without a
session bus; a program killed with SIGKILL leaves no lock that blocks the next start.

No window manager runs here: "active" is the X server's input focus, and "in front" the top of the stacking order.
"""
import os
import signal
import time

import pytest
from Xlib import X

import harness


def window_of(app, timeout=20):
    """The program's own mapped top-level window (the title is the same for every program)."""
    d = app.x()
    pid_atom = d.intern_atom("_NET_WM_PID")
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while time.monotonic() < deadline:
        for window in d.screen().root.query_tree().children:
            try:
                prop = window.get_full_property(pid_atom, X.AnyPropertyType)
                if prop is not None and prop.value[0] == app.process.pid and window.get_attributes().map_state == X.IsViewable:
                    return window
            except Exception:  # windows come and go while we look
                continue
        assert app.process.poll() is None, app.state()
        time.sleep(0.1)
    raise TimeoutError("the program mapped no window")


def cover_with_another_window(d):
    """A window of the test's own over the whole screen, with the input focus: what a cashier's other program does."""
    screen = d.screen()
    other = screen.root.create_window(0, 0, screen.width_in_pixels, screen.height_in_pixels, 0, screen.root_depth,
                                      background_pixel=screen.black_pixel, override_redirect=True)
    other.map()
    d.sync()
    other.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    return other


def is_in_front_and_focused(d, window):
    focus = d.get_input_focus().focus
    while focus not in (0, 1) and focus.id != window.id:
        parent = focus.query_tree().parent
        if parent.id == d.screen().root.id:
            break
        focus = parent
    mapped = [w for w in d.screen().root.query_tree().children if w.get_attributes().map_state == X.IsViewable]
    return focus not in (0, 1) and focus.id == window.id and mapped[-1].id == window.id


@pytest.mark.parametrize("with_bus", [False, True])
def test_a_second_start_brings_the_first_window_to_the_front_and_ends(server, launch, bus, with_bus):
    server.page("/", "<p>caixa</p>", "report('ready');")
    first = launch(bus=bus if with_bus else None)
    window = window_of(first)
    server.report()
    d = first.x()
    other = cover_with_another_window(d)
    assert not is_in_front_and_focused(d, window)

    started = time.monotonic()
    second = launch(bus=bus if with_bus else None)
    assert second.wait(5) == 0
    took = time.monotonic() - started
    assert took < 1.0 * harness.TIMEOUT_SCALE, f"the second start took {took:.2f} s"
    deadline = time.monotonic() + 10 * harness.TIMEOUT_SCALE
    while not is_in_front_and_focused(d, window):
        assert time.monotonic() < deadline, "the first window did not come to the front"
        time.sleep(0.1)
    assert first.process.poll() is None
    # It opened no window of its own.
    assert [w for w in harness.process_windows(d, second.process.pid)] == []
    other.destroy()
    d.sync()


def test_a_killed_program_leaves_no_lock_behind(server, launch):
    server.page("/", "<p>caixa</p>", "report('ready');")
    first = launch()
    window_of(first)
    server.report()
    os.kill(first.process.pid, signal.SIGKILL)
    first.wait()
    second = launch()
    window_of(second)
    server.report()
    assert second.process.poll() is None
