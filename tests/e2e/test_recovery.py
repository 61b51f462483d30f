"""A till that never stays blank: a web process that dies, hangs or grows past its memory limit is replaced and the
page comes back by itself, logged in, never sending a form twice; the program never ends because of it."""
import contextlib
import os
import re
import signal
import time

import pytest

import harness

pytestmark = pytest.mark.skipif(not harness.HOOKS_BINARY, reason="needs the tests' hooks binary")


# The hooks binary on a server of its own: these tests wait long and need not hold the build's app port meanwhile.
@pytest.fixture
def server(own_server):
    return own_server


@pytest.fixture
def launch(launch, server):
    return harness.hooks_launcher(launch, server)

# The page reports once it has painted: a web process killed after that did not die before its first frame.
PAINTED = """
const afterPaint = (f) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(f, 150)));
"""

SALE_FORM = """
<form method="post" action="/venda"><input name="sale" value="42"></form>
<script>document.forms[0].submit();</script>
"""
OWN_PAGE_BACKGROUND = "#14201B"


def sale_page(handler, method, body):
    html = (f"<!DOCTYPE html><script>{harness.REPORT_JS}{PAINTED}</script><h1>Venda</h1>"
            f"<script>afterPaint(() => report({{ loaded: location.pathname, method: '{method}' }}));</script>")
    return 200, {"Content-Type": "text/html; charset=utf-8"}, html


def kill_web_processes(app, sig=signal.SIGKILL):
    processes = harness.web_processes(app.process.pid)
    assert processes, "no web process"
    for pid in processes:
        os.kill(pid, sig)
    return processes


def log_events(home, name):
    path = os.path.join(home, ".local", "state", "com.brenvo.desktop", "brenvo.log")
    with open(path, encoding="utf-8") as f:
        return [line for line in f.read().splitlines() if f"] {name}: " in line]


def wait_until(predicate, timeout):
    deadline = time.monotonic() + timeout * harness.TIMEOUT_SCALE
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return False


def test_a_web_process_killed_four_times_in_a_row_comes_back_each_time(server, launch, home, tmp_path):
    server.routes["/"] = (200, {"Content-Type": "text/html; charset=utf-8"}, SALE_FORM)
    server.routes["/venda"] = sale_page
    app = launch()
    window = app.window()
    assert server.report() == {"loaded": "/venda", "method": "POST"}
    # At once, then after 2, 4 and 8 s; from the third end within a minute the program's page stands between.
    for kill, wait in enumerate([0, 2, 4, 8], start=1):
        killed = time.monotonic()
        kill_web_processes(app)
        if kill >= 3:
            seen = harness.wait_for_pixel(app.display, window.id, 20, 20, OWN_PAGE_BACKGROUND, str(tmp_path / "own.png"),
                                          timeout=wait * harness.TIMEOUT_SCALE)
            assert seen == OWN_PAGE_BACKGROUND, f"kill {kill}: no page of the program's between attempts"
            assert "O Brenvo parou de responder" in harness.page_text(app.display, window)
        assert server.report(timeout=30 + wait) == {"loaded": "/venda", "method": "GET"}, f"kill {kill}"
        back = time.monotonic() - killed
        assert back >= wait - 0.5, f"kill {kill}: back after {back:.1f} s, before its wait of {wait} s"
        assert app.process.poll() is None
    posts = [path for method, path, _, _ in server.requests if method == "POST" and path == "/venda"]
    assert posts == ["/venda"]
    ends = log_events(home, "web-process-ended")
    assert len(ends) == 4 and all("crashed or was killed" in line for line in ends), ends
    assert [re.search(r"\((\d+) ends? in a row\)", line).group(1) for line in ends] == ["1", "2", "3", "4"]
    assert len(log_events(home, "recovery")) == 4
    assert app.close(window) == 0


LOADED = PAINTED + "afterPaint(() => report({ loaded: location.pathname }));"


def test_a_stopped_web_process_is_replaced(server, launch, home):
    server.page("/", "<h1>Caixa</h1>", LOADED)
    app = launch()
    window = app.window()
    assert server.report() == {"loaded": "/"}
    stopped = kill_web_processes(app, signal.SIGSTOP)
    try:
        started = time.monotonic()
        # 15 s without a sign of life, a heartbeat every 3 s: back well within 30 s.
        assert server.report(timeout=30) == {"loaded": "/"}
        assert time.monotonic() - started >= 14
        assert wait_until(lambda: all(not os.path.exists(f"/proc/{pid}") or _is_zombie(pid) for pid in stopped), 10)
        assert set(harness.web_processes(app.process.pid)).isdisjoint(stopped)
    finally:
        for pid in stopped:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
    (hang,) = log_events(home, "hang")
    assert "gave no sign of life for 15 s" in hang
    assert "hung and was ended by the program" in log_events(home, "web-process-ended")[0]
    assert app.close(window) == 0


def _is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


def test_a_page_busy_for_8_seconds_is_not_cut(server, launch, home):
    server.page("/", "<h1>Relatório</h1>", PAINTED + """
        afterPaint(() => {
          report({ loaded: true });
          setTimeout(() => { const until = Date.now() + 8000; while (Date.now() < until); report({ done: true }); }, 500);
        });
    """)
    app = launch()
    window = app.window()
    assert server.report() == {"loaded": True}
    (web,) = harness.web_processes(app.process.pid)
    assert server.report(timeout=30) == {"done": True}
    time.sleep(4 * harness.TIMEOUT_SCALE)
    assert harness.web_processes(app.process.pid) == [web]
    assert log_events(home, "hang") == [] and log_events(home, "web-process-ended") == []
    assert server.reports.empty()
    assert app.close(window) == 0


def rss_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0


def test_a_page_that_grows_without_end_is_ended_at_the_limit_and_comes_back(server, launch, home):
    limit = 1024
    # The first run keeps 16 MB arrays, written through so that they are really in memory, ten times a second.
    server.page("/", "<h1>Caixa</h1>", PAINTED + """
        const run = Number(localStorage.getItem('run') || 0) + 1;
        localStorage.setItem('run', String(run));
        afterPaint(() => {
          report({ run });
          if (run > 1) return;
          const kept = [];
          setInterval(() => { const a = new Uint8Array(16 << 20); a.fill(run); kept.push(a); }, 100);
        });
    """)
    app = launch(env={"BRENVO_TEST_WEB_MEMORY_LIMIT_MIB": str(limit)})
    window = app.window()
    assert server.report() == {"run": 1}
    peak = 0
    deadline = time.monotonic() + 90 * harness.TIMEOUT_SCALE
    while server.reports.empty():
        assert time.monotonic() < deadline, "the page never came back"
        peak = max(peak, sum(rss_mib(pid) for pid in harness.web_processes(app.process.pid, timeout=0)))
        time.sleep(0.05)
    assert server.report() == {"run": 2}
    # Ended near the limit, never far above it; the program's own process stayed small throughout.
    # (The program's own limit is 2 GiB at most, and such a page then ends below 2.5 GiB.)
    assert limit * 0.8 < peak < limit + 512, f"peak {peak:.0f} MiB"
    assert rss_mib(app.process.pid) < 400
    (end,) = log_events(home, "web-process-ended")
    assert "exceeded its memory limit" in end
    # Quietly: no page of the program's in between.
    assert "at once" in log_events(home, "recovery")[0] and "not-responding" not in log_events(home, "recovery")[0]
    assert app.close(window) == 0


def test_a_page_waiting_on_an_alert_for_20_s_is_not_cut(server, launch, home):
    server.page("/", "<h1>Caixa</h1>", PAINTED + """
        afterPaint(() => { report({ loaded: true }); setTimeout(() => { alert('Troco: R$ 3,50'); report({ answered: true }); }, 300); });
    """)
    app = launch()
    window = app.window()
    assert server.report() == {"loaded": True}
    (web,) = harness.web_processes(app.process.pid)
    time.sleep(20 * harness.TIMEOUT_SCALE)
    assert server.reports.empty()
    # The cashier answers the dialog; the page goes on in the same web process.
    harness.xdotool(app.display, "mousemove", "--window", window.id, 640, 400, "click", 1)
    harness.xdotool(app.display, "key", "Return")
    assert server.report(timeout=10) == {"answered": True}
    assert harness.web_processes(app.process.pid) == [web]
    assert log_events(home, "hang") == []
    assert app.close(window) == 0
