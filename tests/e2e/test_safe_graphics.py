"""Safe graphics: when the first web processes die before their first frame (as on GPU drivers that the engine's
DMA-BUF renderer does not suit), the program starts itself again with that renderer off and remembers it; a choice
that the user or installer made in the environment always wins; a newer engine clears the choice.

The hooks binary stands in for the broken driver: with BRENVO_TEST_GPU_FAILS it kills every web process as its page
commits, for as long as the DMA-BUF renderer is on."""
import datetime
import os
import re
import time

import pytest

import harness

pytestmark = pytest.mark.skipif(not harness.HOOKS_BINARY, reason="needs the tests' hooks binary")

SAFE_LINE = re.compile(r"^brenvo-desktop: safe graphics \(WEBKIT_DISABLE_DMABUF_RENDERER=1\): the web process died "
                       r"twice before its first frame with WebKitGTK \d+\.\d+\.\d+$", re.M)
PAGE = "report({ loaded: location.pathname, at: performance.timeOrigin });"


# The hooks binary on a server of its own: these tests wait long and need not hold the build's app port meanwhile.
@pytest.fixture
def server(own_server):
    return own_server


@pytest.fixture
def launch(launch, server):
    return harness.hooks_launcher(launch, server)


def state_file(home):
    return os.path.join(home, ".local", "share", "com.brenvo.desktop", "graphics.ini")


def log_entries(home, event):
    """(epoch seconds, message) of each line of that event."""
    path = os.path.join(home, ".local", "state", "com.brenvo.desktop", "brenvo.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        lines = [line for line in f.read().splitlines() if f"] {event}: " in line]
    return [(datetime.datetime.strptime(line.split(" [", 1)[0], "%Y-%m-%d %H:%M:%S.%f %z").timestamp(), line.split(f"] {event}: ", 1)[1])
            for line in lines]


def log_lines(home, event):
    return [message for _, message in log_entries(home, event)]


def loaded(report):
    return {key: value for key, value in report.items() if key != "at"}


def engine_environment(app):
    """The environment of the program's web process, as the engine started it."""
    (web,) = harness.web_processes(app.process.pid)
    with open(f"/proc/{web}/environ", "rb") as f:
        return dict(entry.split(b"=", 1) for entry in f.read().split(b"\0") if b"=" in entry)


def engine_version():
    out = os.popen("pkg-config --modversion webkit2gtk-4.1").read().strip()
    return out or "2.50.6"


def test_two_deaths_before_the_first_frame_start_the_program_again_in_safe_graphics(server, launch, home, tmp_path):
    server.page("/", "<h1>Caixa</h1>", PAGE)
    page = server.routes["/"]

    # A slow app, so that what the window shows before it can be seen.
    def slowly(handler, method, body):
        time.sleep(2)
        return page

    server.routes["/"] = slowly
    app = launch(env={"BRENVO_TEST_GPU_FAILS": "1"})
    # The same process, in a new image: the window comes up again and shows the app. (A doomed page may get its
    # report out before its process is killed.)
    deadline = time.monotonic() + 60 * harness.TIMEOUT_SCALE
    while len(log_lines(home, "start")) < 2:
        assert time.monotonic() < deadline and app.process.poll() is None, log_lines(home, "web-process-ended")
        time.sleep(0.2)
    window = app.window()
    # The window comes back with the loading page, not a blank, while the app comes.
    assert harness.wait_for_pixel(app.display, window.id, 20, 20, "#14201B", str(tmp_path / "loading.png"), timeout=10) == "#14201B"
    restarted = log_entries(home, "start")[1][0]
    assert loaded(server.report(timeout=30, match=lambda r: r["at"] / 1000 > restarted)) == {"loaded": "/"}
    starts = log_lines(home, "start")
    assert len(starts) == 2 and starts[0].endswith("graphics default"), starts
    assert "graphics safe (WEBKIT_DISABLE_DMABUF_RENDERER=1" in starts[1]
    assert len(log_lines(home, "safe-graphics")) == 1
    assert len(SAFE_LINE.findall(app.stderr())) == 1, app.stderr()
    with open(state_file(home)) as f:
        assert f"failed-with={engine_version()}" in f.read()
    assert engine_environment(app).get(b"WEBKIT_DISABLE_DMABUF_RENDERER") == b"1"
    assert app.close(window) == 0

    # The next start keeps it, and says so.
    app = launch()
    assert loaded(server.report(timeout=30)) == {"loaded": "/"}
    assert len(SAFE_LINE.findall(app.stderr())) == 1
    assert engine_environment(app).get(b"WEBKIT_DISABLE_DMABUF_RENDERER") == b"1"
    assert app.close(app.window()) == 0


def test_the_users_variable_wins_over_the_programs_choice(server, launch, home):
    server.page("/", "<h1>Caixa</h1>", PAGE)
    app = launch(env={"BRENVO_TEST_GPU_FAILS": "1", "WEBKIT_DISABLE_DMABUF_RENDERER": "0"})
    window = app.window()
    deadline = time.monotonic() + 30 * harness.TIMEOUT_SCALE
    while not log_lines(home, "safe-graphics"):
        assert time.monotonic() < deadline, "the deaths were not seen"
        time.sleep(0.2)
    time.sleep(3 * harness.TIMEOUT_SCALE)
    # No second start and no state: the page keeps dying, and the program keeps bringing it back.
    assert len(log_lines(home, "start")) == 1
    assert "set by the environment (WEBKIT_DISABLE_DMABUF_RENDERER=0)" in log_lines(home, "start")[0]
    assert not os.path.exists(state_file(home))
    assert "the graphics are left as the environment sets them (set by the environment (WEBKIT_DISABLE_DMABUF_RENDERER=0))" \
        in app.stderr()
    assert app.process.poll() is None
    assert len(log_lines(home, "web-process-ended")) >= 2
    assert app.close(window) == 0


def test_a_newer_engine_clears_the_choice(server, launch, home):
    os.makedirs(os.path.dirname(state_file(home)), exist_ok=True)
    with open(state_file(home), "w") as f:
        f.write("[Graphics]\nsafe=true\nfailed-with=2.0.0\n")
    server.page("/", "<h1>Caixa</h1>", PAGE)
    app = launch()
    assert loaded(server.report(timeout=30)) == {"loaded": "/"}
    assert not os.path.exists(state_file(home))
    assert re.search(r"^brenvo-desktop: graphics back to the engine's default: WebKitGTK \S+ is newer than 2\.0\.0", app.stderr(), re.M)
    assert b"WEBKIT_DISABLE_DMABUF_RENDERER" not in engine_environment(app)
    assert app.close(app.window()) == 0
