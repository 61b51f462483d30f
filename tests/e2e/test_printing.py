"""Receipts from window.print(): the print dialog until the cashier agrees to print silently, then straight to the
printer; Ctrl+Shift+P and a printer that is gone bring the dialog back.

GTK's "Print to File" printer stands in for the till's printer: its output is a PDF whose text the test reads back.
The dialog and the question are found as X windows and in the accessibility tree, and answered with real input.
"""
import os
import subprocess
import time

import harness
from printing import settings_path

RECEIPT = "RECIBO 4711"
PRINT_PAGE = """
addEventListener('mousedown', () => { window.print(); report('printed'); });
addEventListener('keydown', (e) => report({ type: 'keydown', key: e.key }));
addEventListener('keyup', (e) => report({ type: 'keyup', key: e.key }));
report('ready');
"""
DIALOG = "Print"


def write_settings(home, printer, silent, pdf):
    with open(settings_path(home), "w") as f:
        f.write(f"""[Print Settings]
printer={printer}
output-uri=file://{pdf}
output-file-format=pdf

[Page Setup]
PPDName=iso_a4
DisplayName=A4
Width=210
Height=297
MarginTop=6.35
MarginBottom=14.22
MarginLeft=6.35
MarginRight=6.35
Orientation=portrait

[Brenvo]
silent={"true" if silent else "false"}
""")


def read_settings(home):
    with open(settings_path(home)) as f:
        return f.read()


def no_cups(home):
    """GTK's file printer stands in for the till's printer here: a CUPS server that the machine may run (and its
    printers) is kept out of these tests, which then do not depend on it."""
    return {"CUPS_SERVER": os.path.join(home, "no-cups.sock")}


def start(server, launch, bus, home):
    server.page("/", f"<h1>{RECEIPT}</h1><p>Obrigado pela preferência</p>", PRINT_PAGE)
    # Started in its HOME: GTK's file printer puts a file with no chosen name in the current directory.
    app = launch(bus=bus, cwd=home, env=no_cups(home))
    server.report(match=lambda r: r == "ready")
    return app, app.window()


def print_receipt(display, window):
    """A click in the page, which calls window.print(); it returns once printing is under way or the dialog closed."""
    harness.xdotool(display, "mousemove", "--window", window.id, 640, 500, "click", 1)


def wait_for_pdf(path, timeout=30):
    """The text of the PDF once it is whole."""
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, "rb") as f:
                is_pdf = f.read(5) == b"%PDF-"
            text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True)
            if is_pdf and text.returncode == 0 and RECEIPT in text.stdout:
                return text.stdout
        time.sleep(0.2)
    raise AssertionError(f"no printed receipt at {path}")


def wait_for_dialog(app, timeout=20):
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while DIALOG not in harness.process_windows(app.x(), app.process.pid):
        assert time.monotonic() < deadline, "the print dialog did not appear"
        time.sleep(0.1)


def pdfs_under(*directories):
    return [os.path.join(root, name) for directory in directories for root, _, names in os.walk(directory)
            for name in names if name.endswith(".pdf")]


def test_silent_printing_sends_every_receipt_without_a_dialog(display, server, launch, home, bus):
    pdf = os.path.join(home, "recibo.pdf")
    write_settings(home, "Print to File", True, pdf)
    app, window = start(server, launch, bus, home)
    for _ in range(2):
        print_receipt(display, window)
        assert server.report() == "printed"
        assert "Obrigado pela preferência" in wait_for_pdf(pdf)
        assert harness.process_windows(app.x(), app.process.pid) == [harness.TITLE]
        os.remove(pdf)
    # The page was never held up: it still answers at once.
    harness.xdotool(display, "key", "a")
    assert server.report() == {"type": "keydown", "key": "a"}
    assert "silent=true" in read_settings(home)


def test_the_first_print_shows_the_dialog_and_cancelling_prints_nothing(display, server, launch, home, bus):
    app, window = start(server, launch, bus, home)
    print_receipt(display, window)
    wait_for_dialog(app)
    harness.Accessibility(app, bus).click("push button", "Cancel")
    deadline = time.monotonic() + 10
    while DIALOG in harness.process_windows(app.x(), app.process.pid):
        assert time.monotonic() < deadline, "the dialog stayed"
        time.sleep(0.1)
    time.sleep(1)
    assert pdfs_under(home) == []
    assert not os.path.exists(settings_path(home)) or "silent=true" not in read_settings(home)


def test_a_damaged_settings_file_is_ignored_and_replaced_by_the_next_print(display, server, launch, home, bus):
    with open(settings_path(home), "wb") as f:
        f.write(b"\x00\xff[Print Settings\nprinter=\n\x80garbage")
    app, window = start(server, launch, bus, home)
    print_receipt(display, window)
    wait_for_dialog(app)
    a11y = harness.Accessibility(app, bus)
    a11y.click("table cell", "Print to File")
    a11y.click("push button", "Print")
    assert len(wait_for_any_pdf(home)) == 1
    # A first good print is kept, and followed by the question.
    a11y.wait("label", "Imprimir os próximos recibos direto em Print to File, sem perguntar?")
    assert "printer=Print to File" in read_settings(home)
    assert app.process.poll() is None


def wait_for_any_pdf(home, timeout=30):
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while time.monotonic() < deadline:
        found = pdfs_under(home)
        if found:
            wait_for_pdf(found[0])
            return found
        time.sleep(0.2)
    raise AssertionError("nothing was printed")


def test_ctrl_shift_p_brings_the_dialog_back_and_sim_holds_after_a_restart(display, server, launch, home, bus):
    pdf = os.path.join(home, "recibo.pdf")
    write_settings(home, "Print to File", True, pdf)
    app, window = start(server, launch, bus, home)
    harness.xdotool(display, "mousemove", "--window", window.id, 640, 500)
    harness.xdotool(display, "key", "ctrl+shift+p", "ctrl+shift+o")
    # The page sees every key but the P of the shortcut, pressed or released.
    keys = []
    while not keys or keys[-1] != {"type": "keyup", "key": "Control"} or "O" not in [k["key"] for k in keys]:
        keys.append(server.report())
    assert [k["key"] for k in keys if k["type"] == "keydown"] == ["Control", "Shift", "Control", "Shift", "O"]
    assert not [k for k in keys if k["key"] in ("P", "p")]
    assert "silent=false" in read_settings(home)

    a11y = harness.Accessibility(app, bus)
    print_receipt(display, window)
    wait_for_dialog(app)
    a11y.click("push button", "Print")
    wait_for_pdf(pdf)
    os.remove(pdf)
    a11y.wait("label", "Imprimir os próximos recibos direto em Print to File, sem perguntar?")
    a11y.click("push button", "Sim")
    a11y.wait("label", "Os próximos recibos vão direto para Print to File")
    assert "silent=true" in read_settings(home)
    assert os.stat(settings_path(home)).st_mode & 0o777 == 0o600
    # The answer leaves the keyboard with the page.
    harness.xdotool(display, "key", "b")
    assert server.report(match=lambda r: isinstance(r, dict) and r["type"] == "keydown") == {"type": "keydown", "key": "b"}

    app.stop()
    app, window = start(server, launch, bus, home)
    print_receipt(display, window)
    wait_for_pdf(pdf)
    assert harness.process_windows(app.x(), app.process.pid) == [harness.TITLE]
    # A clean end: under the sanitizers, nothing of the printing state is left over at exit.
    assert app.close(window) == 0


def silent_print_to_dialog(display, server, launch, home, bus, printer, pdf):
    """A silent print to that saved printer, which does not take it: the dialog comes instead."""
    write_settings(home, printer, True, pdf)
    app, window = start(server, launch, bus, home)
    print_receipt(display, window)
    wait_for_dialog(app)
    return window, harness.Accessibility(app, bus)


def test_a_printer_that_is_gone_brings_the_dialog_back_with_the_reason(display, server, launch, home, bus):
    pdf = os.path.join(home, "recibo.pdf")
    window, a11y = silent_print_to_dialog(display, server, launch, home, bus, "Impressora do Caixa 2", pdf)
    a11y.wait("label", "A impressora “Impressora do Caixa 2” não foi encontrada")
    # The receipt still goes out, on the printer chosen now; the question follows, and "Não" keeps the dialog.
    a11y.click("table cell", "Print to File")
    a11y.click("push button", "Print")
    wait_for_pdf(pdf)
    os.remove(pdf)
    a11y.click("push button", "Não")
    settings = read_settings(home)
    assert "printer=Print to File" in settings and "silent=false" in settings
    print_receipt(display, window)
    wait_for_dialog(a11y.app)
    a11y.click("push button", "Print")
    wait_for_pdf(pdf)
    time.sleep(1)
    assert a11y.find("push button", "Sim") == []
    assert a11y.app.close(window) == 0, a11y.app.stderr()


def test_a_printer_that_refuses_the_job_is_never_taken_for_a_print(display, server, launch, home, bus):
    # The file printer refuses a job whose file cannot be made.
    pdf = os.path.join(home, "sem-pasta", "recibo.pdf")
    _, a11y = silent_print_to_dialog(display, server, launch, home, bus, "Print to File", pdf)
    before = read_settings(home)
    a11y.wait("label", "A impressora “Print to File” recusou o recibo")
    # Printing from the dialog to the same place fails too: that is said, and nothing is kept or asked.
    a11y.click("push button", "Print")
    a11y.wait("label", "O recibo não foi impresso")
    assert a11y.find("push button", "Sim") == []
    assert read_settings(home) == before
    assert not os.path.exists(pdf)


def test_the_dialog_prints_the_frame_that_asked_with_the_last_choice(display, server, launch, home, bus):
    pdf = os.path.join(home, "recibo.pdf")
    write_settings(home, "Print to File", False, pdf)
    server.routes["/recibo"] = (200, {"Content-Type": "text/html; charset=utf-8"}, f"<p>{RECEIPT}</p>")
    server.page("/", "<p>Tela do caixa</p><iframe src='/recibo'></iframe>",
                "addEventListener('mousedown', () => document.querySelector('iframe').contentWindow.print());"
                "onload = () => report('ready');")
    app = launch(bus=bus, cwd=home, env=no_cups(home))
    server.report(match=lambda r: r == "ready")
    print_receipt(display, app.window())
    wait_for_dialog(app)
    harness.Accessibility(app, bus).click("push button", "Print")
    text = wait_for_pdf(pdf)
    assert "Tela do caixa" not in text
