"""What stops a silent receipt, said in the window's bar in the cashier's words, read from a real CUPS: a queue that is
paused or takes no jobs, a printer out of paper, with its cover open or off, a job held, cancelled or failed. The page
never waits, the program neither prints twice nor drops a job, the bar goes once the printer is ready, and the
printer is named as CUPS describes it."""
import time

import harness
from printing import cancel_dialog, click, save_choice, wait_for_dialog

QUEUE = "Caixa_2"
NAME = "Caixa 2"


def start(server, launch, bus, home, cups, saved=True):
    cups.add_queue(QUEUE, NAME)
    if saved:
        save_choice(home, QUEUE)
    server.page("/", "<h1>RECIBO 4711</h1>",
                "addEventListener('mousedown', () => { const t = performance.now(); window.print();"
                " report({ printed: performance.now() - t }); }); report('ready');")
    app = launch(bus=bus, cwd=home, env=cups.env())
    server.report(match=lambda r: r == "ready")
    return app, app.window(), harness.Accessibility(app, bus)


def print_receipt(display, window, server):
    """The page's print(); it returns at once, whatever the printer's state."""
    click(display, window)
    server.report()
    return time.monotonic()


def said_within(a11y, text, since, seconds):
    """Waits for the bar's text and checks that the look that found it began that soon after since. Generously: the
    accessibility tree is read by another process, a second or more a look on a busy machine, so one look's time is
    allowed on top."""
    while True:
        looked = time.monotonic()
        if a11y.find("label", text):
            break
        assert looked - since < 30 * harness.TIMEOUT_SCALE, f"the bar never said {text!r}"
        time.sleep(0.1)
    assert looked - since <= (seconds + 2) * harness.TIMEOUT_SCALE, f"{text!r} took {looked - since:.1f} s"


def gone(a11y, text, timeout=20):
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while a11y.find("label", text):
        assert time.monotonic() < deadline, f"the bar still says {text!r}"
        time.sleep(0.2)


def test_a_paused_queue_is_said_at_once_and_the_receipt_prints_when_it_is_resumed(display, server, launch, home, bus, cups):
    app, window, a11y = start(server, launch, bus, home, cups)
    cups.run("cupsdisable", "-r", "sem papel", QUEUE)
    asked = print_receipt(display, window, server)
    said_within(a11y, f"A impressora “{NAME}” está pausada: sem papel.", asked, 2)
    # The receipt waits in CUPS's queue, once: it comes out when the queue goes on, and the bar goes.
    assert len(cups.jobs(QUEUE, "not-completed")) == 1
    cups.run("cupsenable", QUEUE)
    cups.wait_for_documents(QUEUE, 1)
    gone(a11y, "está pausada")
    print_receipt(display, window, server)
    cups.wait_for_documents(QUEUE, 2)
    time.sleep(1)
    assert len(cups.jobs(QUEUE)) == 2


def test_a_queue_that_takes_no_jobs_is_said_and_the_receipt_gets_the_dialog(display, server, launch, home, bus, cups):
    app, window, a11y = start(server, launch, bus, home, cups)
    cups.run("cupsreject", "-r", "fila fechada", QUEUE)
    asked = print_receipt(display, window, server)
    # CUPS refuses the job that GTK sends: the receipt would be lost, so the dialog comes for it, with the reason.
    said_within(a11y, f"A impressora “{NAME}” recusou o recibo: não está aceitando trabalhos (fila fechada).", asked, 2)
    wait_for_dialog(app)
    cancel_dialog(app, a11y)
    assert cups.jobs(QUEUE) == []
    cups.run("cupsaccept", QUEUE)
    print_receipt(display, window, server)
    cups.wait_for_documents(QUEUE, 1)


def test_a_printer_that_stops_after_the_receipt_was_sent_is_said_until_it_is_ready(display, server, launch, home, bus, cups):
    app, window, a11y = start(server, launch, bus, home, cups)
    for mode, sentence in [("media-empty", "está sem papel."), ("cover-open", "está com a tampa aberta."),
                           ("offline", "está desligada ou fora de alcance.")]:
        cups.set_mode(QUEUE, mode)
        printed = len(cups.documents(QUEUE))
        print_receipt(display, window, server)
        # The back end reports the state as soon as it has the job.
        said_within(a11y, f"A impressora “{NAME}” {sentence}", time.monotonic(), 5)
        cups.set_mode(QUEUE, "print")
        cups.wait_for_documents(QUEUE, printed + 1)
        gone(a11y, sentence)
    time.sleep(1)
    assert len(cups.jobs(QUEUE)) == 3


def test_a_receipt_held_or_cancelled_in_the_queue_is_said(display, server, launch, home, bus, cups):
    app, window, a11y = start(server, launch, bus, home, cups)
    # A back end that cannot reach its printer: CUPS holds the job, with the back end's message.
    cups.set_mode(QUEUE, "fail")
    print_receipt(display, window, server)
    held = f"O recibo ficou retido na fila da impressora “{NAME}”: the printer did not answer."
    said_within(a11y, held, time.monotonic(), 5)
    cups.set_mode(QUEUE, "print")
    job = cups.jobs(QUEUE)[0]
    cups.run("lp", "-i", f"{QUEUE}-{job}", "-H", "resume")
    cups.wait_for_documents(QUEUE, 1)
    gone(a11y, held)

    # A receipt waiting in a paused queue, cancelled there: said when it happens, and it stays said.
    cups.run("cupsdisable", QUEUE)
    print_receipt(display, window, server)
    a11y.wait("label", "está pausada")
    job = cups.jobs(QUEUE, "not-completed")[0]
    cups.run("cancel", f"{QUEUE}-{job}")
    cancelled = time.monotonic()
    said_within(a11y, f"O recibo foi cancelado na fila da impressora “{NAME}”.", cancelled, 5)
    cups.run("cupsenable", QUEUE)
    time.sleep(3)
    assert a11y.find("label", "foi cancelado")
    assert len(cups.documents(QUEUE)) == 1


def test_the_question_names_the_printer_as_cups_describes_it(display, server, launch, home, bus, cups):
    app, window, a11y = start(server, launch, bus, home, cups, saved=False)
    click(display, window)
    wait_for_dialog(app)
    a11y.click("table cell", QUEUE)
    a11y.click("push button", "Print")
    cups.wait_for_documents(QUEUE, 1)
    a11y.wait("label", f"Imprimir os próximos recibos direto em {NAME}, sem perguntar?")
    a11y.click("push button", "Sim")
    a11y.wait("label", f"Os próximos recibos vão direto para {NAME}.")
