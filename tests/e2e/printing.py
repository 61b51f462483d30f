"""What the printing tests share: the till's saved print choice, and the page's print() from a real click."""
import os
import time

import harness

A4 = {"PPDName": "iso_a4", "DisplayName": "A4", "Width": 210, "Height": 297,
      "MarginTop": 6.35, "MarginBottom": 14.22, "MarginLeft": 6.35, "MarginRight": 6.35}


def data_dir(home):
    path = os.path.join(home, ".local", "share", "com.brenvo.desktop")
    os.makedirs(path, exist_ok=True)
    return path


def settings_path(home):
    return os.path.join(data_dir(home), "print-settings.ini")


def save_choice(home, printer, silent=True, paper=None, settings=None):
    """The print-settings.ini of a till whose cashier chose that printer (and said "Sim" when silent): its paper is
    A4 unless paper gives the page setup's keys as GTK writes them."""
    page = paper or A4
    lines = ["[Print Settings]", f"printer={printer}"] + [f"{k}={v}" for k, v in (settings or {}).items()]
    lines += ["", "[Page Setup]"] + [f"{k}={v}" for k, v in page.items()] + ["Orientation=portrait"]
    lines += ["", "[Brenvo]", f"silent={'true' if silent else 'false'}", ""]
    with open(settings_path(home), "w") as f:
        f.write("\n".join(lines))


def click(display, window, x=640, y=500):
    """A real click in the page."""
    harness.xdotool(display, "mousemove", "--window", window.id, x, y, "click", 1)


def dialogs(app):
    return [title for title in harness.process_windows(app.x(), app.process.pid) if title == "Print"]


def wait_for_dialog(app, timeout=20):
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while not dialogs(app):
        assert time.monotonic() < deadline, "the print dialog did not appear"
        time.sleep(0.1)


def cancel_dialog(app, a11y):
    """Presses the dialog's Cancel and waits until it is gone."""
    a11y.click("push button", "Cancel")
    deadline = time.monotonic() + 20 * harness.TIMEOUT_SCALE
    while dialogs(app):
        assert time.monotonic() < deadline, "the dialog stayed"
        time.sleep(0.1)
