"""Silent printing is for the hosted app's own top page alone, and not in a flood: a frame's print(), a page of another
origin and a burst of requests get the print dialog, never the saved printer silently."""
import subprocess
import time

import harness
from printing import cancel_dialog, click, dialogs, save_choice, settings_path, wait_for_dialog

QUEUE = "Caixa_2"


def start(server, launch, bus, home, cups, body, script):
    cups.add_queue(QUEUE, "Caixa 2")
    save_choice(home, QUEUE)
    server.page("/", body, script + "report('ready');")
    app = launch(bus=bus, cwd=home, env=cups.env())
    server.report(match=lambda r: r == "ready")
    return app, app.window()


def read_choice(home):
    with open(settings_path(home)) as f:
        return f.read()


def other_origin(url):
    """The test server under another name: the same pages, another origin."""
    return url.replace("127.0.0.1", "localhost")


def test_a_frame_of_another_origin_gets_the_dialog_and_prints_nothing(display, server, launch, home, bus, cups):
    frame = other_origin(server.url) + "recibo"
    server.page("/recibo", "<p>RECIBO DE OUTRO SITE</p>",
                "addEventListener('message', () => { window.print(); report('frame printed'); });")
    app, window = start(server, launch, bus, home, cups, f"<iframe src='{frame}'></iframe>",
                        "addEventListener('mousedown', () => frames[0].postMessage('print', '*'));")
    click(display, window)
    wait_for_dialog(app)
    cancel_dialog(app, harness.Accessibility(app, bus))
    assert server.report() == "frame printed"
    time.sleep(1)
    assert cups.jobs(QUEUE) == []


def test_a_page_of_another_origin_gets_the_dialog_and_keeps_the_tills_choice(display, server, launch, home, bus, cups):
    server.page("/outro", "<p>OUTRO SITE</p>",
                "addEventListener('mousedown', () => { window.print(); report('other printed'); }); report('other');")
    app, window = start(server, launch, bus, home, cups, "<p>Caixa</p>",
                        f"addEventListener('mousedown', () => {{ location.href = '{other_origin(server.url)}outro'; }});")
    before = read_choice(home)
    click(display, window)
    assert server.report(match=lambda r: r == "other") == "other"
    click(display, window)
    wait_for_dialog(app)
    assert cups.jobs(QUEUE) == []
    # What the cashier prints from that dialog goes out, but it is no choice for the till's receipts.
    a11y = harness.Accessibility(app, bus)
    a11y.click("push button", "Print")
    assert server.report() == "other printed"
    document = cups.wait_for_documents(QUEUE, 1)[0]
    assert "OUTRO SITE" in subprocess.run(["pdftotext", document, "-"], capture_output=True, text=True).stdout
    time.sleep(1)
    assert a11y.find("push button", "Sim") == []
    assert read_choice(home) == before


def test_the_app_prints_three_receipts_silently_and_a_fourth_in_a_burst_gets_the_dialog(display, server, launch, home, bus, cups):
    # Six receipts asked for 100 ms apart. (The engine itself drops a print() made while the one before it is still
    # being drawn, so the calls are not made in one go.)
    app, window = start(server, launch, bus, home, cups, "<p>RECIBO 4711</p>", """
addEventListener('mousedown', () => {
  const start = performance.now();
  let call = 0;
  const next = () => {
    call++;
    window.print();
    report({ printed: call, after: performance.now() - start });
    if (call < 6) setTimeout(next, 100);
  };
  next();
});""")
    click(display, window)
    returned = [server.report() for _ in range(3)]
    assert [r["printed"] for r in returned] == [1, 2, 3]
    wait_for_dialog(app)
    assert len(cups.wait_for_documents(QUEUE, 3)) == 3
    a11y = harness.Accessibility(app, bus)
    cancel_dialog(app, a11y)
    assert server.report()["printed"] == 4
    # The cashier takes a while with each dialog: a call that comes once the first job is ten seconds old prints
    # silently again, any other gets the dialog.
    silent = 0
    for call in (5, 6):
        deadline = time.monotonic() + 30 * harness.TIMEOUT_SCALE
        while server.reports.empty() and not dialogs(app):
            assert time.monotonic() < deadline, f"call {call} neither printed nor showed the dialog"
            time.sleep(0.1)
        had_dialog = bool(dialogs(app))
        if had_dialog:
            cancel_dialog(app, a11y)
        report = server.report()
        assert report["printed"] == call
        if not had_dialog:
            assert report["after"] > 10000, report
            silent += 1
    cups.wait_for_documents(QUEUE, 3 + silent)
    time.sleep(1)
    assert len(cups.jobs(QUEUE)) == 3 + silent
