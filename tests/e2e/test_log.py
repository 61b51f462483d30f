"""The program's log for support: brenvo.log in the user's state directory, private, with the start of each run and
the events that tell what happened to the window, and nothing secret in it."""
import os
import re
import signal
import stat
import time

import harness


def log_path(home, state_home=None):
    return os.path.join(state_home or os.path.join(home, ".local", "state"), "com.brenvo.desktop", "brenvo.log")


def read_log(home, state_home=None):
    with open(log_path(home, state_home), encoding="utf-8") as f:
        return f.read()


LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d{4} \[(\d+)\] ([a-z-]+): (.*)$")


def events(text):
    """(pid, event, message) of every line."""
    found = []
    for line in text.splitlines():
        match = LINE.match(line)
        assert match, f"not a log line: {line!r}"
        found.append((int(match.group(1)), match.group(2), match.group(3)))
    return found


def test_each_start_is_logged_with_versions_and_session(server, launch, home, tmp_path):
    server.page("/", "<p>caixa</p>", "report({ loaded: true })")
    app = launch()
    window = app.window()
    server.report()
    assert app.close(window) == 0
    # The state home that the environment names wins over HOME's.
    state_home = str(tmp_path / "state")
    app = launch(env={"XDG_STATE_HOME": state_home})
    window = app.window()
    server.report()
    assert app.close(window) == 0

    (first,) = [e for e in events(read_log(home)) if e[1] == "start"]
    (second,) = [e for e in events(read_log(home, state_home)) if e[1] == "start"]
    for pid, _, message in (first, second):
        assert re.search(r"Brenvo 1\.0\.0, GTK 3\.\d+\.\d+, WebKitGTK 2\.\d+\.\d+", message), message
        assert "X11" in message and "graphics " in message
    assert first[0] != second[0]
    for path in (log_path(home), log_path(home, state_home)):
        assert stat.S_IMODE(os.stat(path).st_mode) == 0o600
        assert stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode) == 0o700


def invoke_key(pid):
    """The invoke key, read from the program's memory where the filled IPC script holds it (the test started the
    program, so it may read it)."""
    pattern = re.compile(rb"const invokeKey = '([^']{20})'")
    chunk = 16 << 20
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", 0) as mem:
        for line in maps:
            fields = line.split()
            name = fields[5] if len(fields) > 5 else ""
            # The script is a string on the heap: writable memory of no file.
            if not fields[1].startswith("rw") or (name and name != "[heap]"):
                continue
            start, end = (int(x, 16) for x in fields[0].split("-"))
            for offset in range(start, end, chunk):
                try:
                    mem.seek(offset)
                    found = pattern.search(mem.read(min(chunk + 64, end - offset)))
                except (OSError, OverflowError, ValueError):
                    break
                if found:
                    return found.group(1).decode()
    raise AssertionError("no invoke key in the program's memory")


SECRETS = {
    "query": "pedido-7c1e9d",
    "fragment": "recibo-55aa",
    "cookie": "sessao-e4f0b2",
    "form": "cartao-93d771",
}


def test_the_log_and_the_report_tell_what_happened_and_nothing_secret(server, launch, home, bus, tmp_path):
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    harness.write_user_dirs(home, "Downloads")
    server.routes["/"] = (200, {"Content-Type": "text/html; charset=utf-8",
                                "Set-Cookie": f"sessao={SECRETS['cookie']}; Max-Age=3600; Path=/"},
                          f"<form method='post' action='/venda?pedido={SECRETS['query']}#{SECRETS['fragment']}'>"
                          f"<input name='cartao' value='{SECRETS['form']}'></form><script>document.forms[0].submit();</script>")
    server.routes["/venda"] = lambda handler, method, body: (
        200, {"Content-Type": "text/html; charset=utf-8"},
        f"<script>{harness.REPORT_JS}</script><p style='height:100vh'>venda</p>"
        "<script>requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => report({ method: '"
        + method + "', cookie: document.cookie }), 150)));</script>")
    app = launch(bus=bus)
    window = app.window()
    assert server.report() == {"method": "POST", "cookie": f"sessao={SECRETS['cookie']}"}
    key = invoke_key(app.process.pid)

    # A web process that dies, a reload from the keyboard, a server that goes away and an attempt to reach it.
    (web,) = harness.web_processes(app.process.pid)
    os.kill(web, signal.SIGKILL)
    assert server.report(timeout=30)["method"] == "GET"
    harness.xdotool(app.display, "mousemove", "--window", window.id, 300, 300, "click", 1)
    harness.xdotool(app.display, "key", "ctrl+shift+r")
    assert server.report()["method"] == "GET"
    server.fail()
    harness.xdotool(app.display, "key", "ctrl+shift+r")
    deadline = time.monotonic() + 20 * harness.TIMEOUT_SCALE
    while "offline-attempt" not in {e for _, e, _ in events(read_log(home))}:
        assert time.monotonic() < deadline, read_log(home)
        time.sleep(0.2)

    # The report, twice in a row: the second one never replaces the first.
    a11y = harness.Accessibility(app, bus)
    harness.xdotool(app.display, "key", "ctrl+shift+d")
    bar = a11y.wait("label", "Relatório de diagnóstico salvo em ")
    harness.xdotool(app.display, "key", "ctrl+shift+d")
    deadline = time.monotonic() + 10 * harness.TIMEOUT_SCALE
    while len(os.listdir(downloads)) < 2:
        assert time.monotonic() < deadline, os.listdir(downloads)
        time.sleep(0.1)
    reports = sorted(os.listdir(downloads))
    assert all(re.fullmatch(r"brenvo-diagnostico-\d{4}-\d\d-\d\d-\d{6}( \(1\))?\.txt", name) for name in reports), reports
    assert os.path.join(downloads, reports[0]) in bar["name"] or os.path.join(downloads, reports[1]) in bar["name"]
    with open(os.path.join(downloads, reports[0]), encoding="utf-8") as f:
        report = f.read()
    assert app.close(window) == 0

    log = read_log(home)
    names = [event for _, event, _ in events(log)]
    for event in ("start", "web-process-ended", "recovery", "reload", "offline", "offline-attempt", "diagnostic-report"):
        assert event in names, (event, log)
    for part in ("Versions: Brenvo 1.0.0, GTK 3.", "GL renderer: ", "Session: X11", "Screens: 1\n", "Graphics: default",
                 "WEBKIT_DISABLE_DMABUF_RENDERER (not set)", "LIBGL_ALWAYS_SOFTWARE=1", "Page: " + server.url + "venda\n",
                 "] web-process-ended: ", "] offline-attempt: "):
        assert part in report, (part, report)
    for where, text in (("log", log), ("report", report)):
        for what, secret in {**SECRETS, "invoke key": key}.items():
            assert secret not in text, f"the {what} is in the {where}"
        assert "?" not in text.replace("Relatório", ""), f"a query string in the {where}"
