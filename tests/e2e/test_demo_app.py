"""The demo app of examples/ in the real program: each of its panels must show what the program really does.

The demo is served as it is; a watcher script added to its pages reports every panel value (and where its
buttons are) to /__report. Clicks and the mouse's back/forward buttons are real X input through xdotool.
"""
import os
import subprocess
import sys
import time

import harness

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples"))

import demo_routes  # noqa: E402

RECEIPT = "recibo-brenvo.txt"
DEMO_BAR = "#0F1915"
LOADING_PAGE = "#14201B"


def start(server, launch, **kwargs):
    demo_routes.serve_demo(server)
    app = launch(**kwargs)
    return app, app.window()


def on_page(server, page, ready=True, **expected):
    """The next report from that page (complete, when ready) whose values match: equal to a text, or
    accepted by a function."""
    def matches(wanted, actual):
        return wanted(actual or "") if callable(wanted) else actual == wanted

    def match(report):
        values = report["valores"]
        return (report["pagina"] == page and (report["pronto"] or not ready)
                and all(matches(wanted, values.get(key)) for key, wanted in expected.items()))
    return demo_routes.wait_for(server, match)


def extra_button(name, button, page):
    """The demo's record of the last back/forward button: released, with that DOM button, on that page."""
    return lambda text: text.startswith(f"{name} (mouseup, button {button},") and text.endswith(f"na página {page}")


def click(app, window, point, button=1):
    """A real press and release of that mouse button at a point of the window (CSS pixels = window pixels)."""
    subprocess.run(["xdotool", "mousemove", "--window", str(window.id), str(point[0]), str(point[1]), "click", str(button)],
                   env={**os.environ, "DISPLAY": app.display.name}, check=True)


def wait_until(condition, timeout=20, what="condition"):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(what)
        time.sleep(0.1)


def test_bridge_and_command_panels_show_the_real_answers(server, launch):
    app, window = start(server, launch)
    report = on_page(server, "inicio")
    values = report["valores"]
    assert values["isQuarn"] == "true"
    assert (values["janela"], values["webview"]) == ("main", "main")
    # No fallback warning: the custom scheme carried every call, and it answers the page's own probe too.
    assert values["transporte"] == "protocolo ipc://"
    assert values["avisoTransporte"] == "Nenhum aviso de troca de transporte no console."
    assert values["sondaIpc"] == "405 only POST and OPTIONS are allowed"
    assert values["cmd:plugin:window|set_title"] == "recusado: Command plugin:window|set_title not allowed by ACL"
    assert values["cmd:plugin:app|version"] == "recusado: Command plugin:app|version not allowed by ACL"
    assert values["cmd:x"] == "recusado: Command x not allowed by ACL"
    # The channel fetch passes the permission check and finds nothing parked under that id.
    assert values["cmd:plugin:__QUARN_CHANNEL__|fetch"] == "recusado: data not found"
    assert values["sondaQuarn"] == 'responde 200 text/html: "Abrindo o Brenvo\u2026"'
    assert values["tema"] == "claro"
    assert values["aberturas"] == "1"
    assert values["chegada"] == "abertura ou link"
    # The refused set_title changed nothing.
    assert harness.window_title(app.x(), window) == harness.TITLE




def test_theme_panel_follows_the_desktop_while_open(server, launch, bus):
    portal = harness.Portal(bus, 1)
    try:
        start(server, launch, bus=bus)
        on_page(server, "inicio", tema="escuro", mudancasTema="0")
        portal.set(0)
        on_page(server, "inicio", tema="claro", mudancasTema="1")
        portal.set(1)
        on_page(server, "inicio", tema="escuro", mudancasTema="2")
    finally:
        portal.stop()


def test_run_counter_survives_a_restart(server, launch, home):
    app, window = start(server, launch)
    on_page(server, "inicio", aberturas="1")
    assert app.close(window) == 0
    second = launch(home=home)
    second.window()
    on_page(server, "inicio", aberturas="2")


def test_receipt_downloads_with_numbered_names_on_a_clash(server, launch, home):
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    os.makedirs(os.path.join(home, ".config"))
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    app, window = start(server, launch)
    report = on_page(server, "inicio")
    assert report["valores"]["nomeRecibo"].startswith(
        "Vai para a pasta Downloads como recibo-brenvo.txt; se o nome já existir, o programa usa recibo-brenvo (1).txt")

    for number, name in [(1, RECEIPT), (2, "recibo-brenvo (1).txt")]:
        click(app, window, report["alvos"]["baixar"])
        shown = on_page(server, "inicio", ultimoRecibo=lambda text, n=number: text.startswith(f"nº {n},"))
        path = os.path.join(downloads, name)
        wait_until(lambda: os.path.exists(path) and _read(path).endswith("sem servidor.\n"), what=f"{name} in Downloads")
        text = _read(path)
        assert text.startswith("Brenvo \u2014 Recibo de demonstra\u00e7\u00e3o\n")
        assert f"N\u00famero: {number}\n" in text
        size = shown["valores"]["ultimoRecibo"].split(", ")[1]
        assert size == f"{len(text.encode('utf-8'))} bytes"
    assert sorted(os.listdir(downloads)) == sorted([RECEIPT, "recibo-brenvo (1).txt"])


def _read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def test_drag_region_is_claimed_and_window_open_opens_nothing(server, launch):
    app, window = start(server, launch)
    report = on_page(server, "inicio")
    before = harness.window_geometry(app.x(), window)
    windows_before = _viewable_windows(app.x())

    click(app, window, report["alvos"]["faixa"])
    on_page(server, "inicio", arrasto="tomada como arrasto (clique 1)")
    click(app, window, report["alvos"]["abrir"])
    shown = on_page(server, "inicio", windowOpen="devolveu null: nenhuma janela")
    assert shown["valores"]["arrasto"] == "tomada como arrasto (clique 1)"
    # The refused drag moved nothing, and no second window appeared.
    assert harness.window_geometry(app.x(), window) == before
    assert shown["valores"]["posicao"] == report["valores"]["posicao"]
    assert _viewable_windows(app.x()) == windows_before


def _viewable_windows(d):
    found = set()
    for child in d.screen().root.query_tree().children:
        try:
            if child.get_attributes().map_state == 2:
                found.add(child.id)
        except Exception:  # windows come and go while we look
            continue
    return found


def test_mouse_back_and_forward_buttons_move_through_history(server, launch, home):
    app, window = start(server, launch)
    report = on_page(server, "inicio")
    click(app, window, report["alvos"]["segunda"])
    second = on_page(server, "segunda", ready=False, chegada="abertura ou link")
    assert second["valores"]["historico"] == "2"

    click(app, window, second["alvos"]["texto"], 8)
    back = on_page(server, "inicio", ready=False, botaoExtra=extra_button("Voltar", 3, "segunda"))
    assert back["valores"]["chegada"].startswith("histórico")

    click(app, window, back["alvos"]["texto"], 9)
    forward = on_page(server, "segunda", ready=False, botaoExtra=extra_button("Avançar", 4, "inicio"))
    assert forward["valores"]["chegada"].startswith("histórico")

    # The program's own page: the link shows it (its colours, not the demo's bar), and back returns to the demo.
    click(app, window, forward["alvos"]["texto"], 8)
    start_page = on_page(server, "inicio", ready=False, botaoExtra=extra_button("Voltar", 3, "segunda"))
    click(app, window, start_page["alvos"]["quarn"])
    shot = os.path.join(home, "quarn.png")

    def shows(colour):
        harness.screenshot(app.display, shot, window.id)
        return harness.pixel(shot, 5, 5) == colour
    wait_until(lambda: shows(LOADING_PAGE), what="the loading page at quarn://localhost")
    click(app, window, (640, 400), 8)
    wait_until(lambda: shows(DEMO_BAR), what="the demo again after the back button")
