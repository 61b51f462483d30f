"""The ownership check: what it flags and what it leaves alone."""
import importlib.util
from pathlib import Path

import pytest

spec = importlib.util.spec_from_file_location("ownership", Path(__file__).with_name("ownership.py"))
ownership = importlib.util.module_from_spec(spec)
spec.loader.exec_module(ownership)


@pytest.mark.parametrize("line, expected", [
    ("auto* task = new Task(std::move(task));", ["raw new"]),
    ("g_idle_add_full(0, run, new std::string(text), free);", ["raw new"]),
    ("delete static_cast<Task*>(data);", ["raw delete"]),
    ("delete[] buffer;", ["raw delete"]),
    ("std::thread([] { }).detach();", ["detached thread"]),
    ("Window(const Window&) = delete;", []),
    ("auto task = std::make_unique<Task>(std::move(task));", []),
    ("// a new one is left out; delete nothing here, never detach()", []),
    ('return "new Uint8Array(" + bytes + ").buffer";', []),
    ("const std::size_t newline = text.rfind('\\n');", []),
    ("GRef<WebKitWebContext> newPersistentContext();", []),
])
def test_lines(tmp_path, line, expected):
    (tmp_path / "shell").mkdir()
    (tmp_path / "shell" / "unit.cpp").write_text("/* a block\n comment with new Thing */\n" + line + "\n")
    found = ownership.findings(tmp_path)
    assert [entry.split(": ", 1)[1] for entry in found] == expected
    assert all(entry.startswith("shell/unit.cpp:3: ") for entry in found)
