"""The program's log for support: brenvo.log in the user's state directory, private, with the start of each run and
the events that tell what happened to the window, and nothing secret in it."""
import os
import re
import stat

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
