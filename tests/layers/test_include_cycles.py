"""The include-cycle check finds a cycle through headers and sources, and passes a tree that has none."""
import importlib.util
from pathlib import Path

spec = importlib.util.spec_from_file_location("include_cycles", Path(__file__).with_name("include_cycles.py"))
include_cycles = importlib.util.module_from_spec(spec)
spec.loader.exec_module(include_cycles)


def write(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def test_a_source_that_includes_a_header_that_includes_its_own_is_a_cycle(tmp_path):
    write(tmp_path, {
        "shell/window.h": '#include "shell/web_view.h"\n',
        "shell/window.cpp": '#include "shell/window.h"\n',
        "shell/web_view.h": '#include "shell/core/gref.h"\n',
        "shell/web_view.cpp": '#include "shell/web_view.h"\n#include "shell/window.h"\n',
        "shell/core/gref.h": "",
    })
    assert include_cycles.cycles(include_cycles.units(tmp_path)) == [["shell/web_view", "shell/window", "shell/web_view"]]


def test_a_tree_that_includes_downward_only_passes(tmp_path):
    write(tmp_path, {
        "shell/view_host.h": "",
        "shell/window.h": '#include "shell/view_host.h"\n',
        "shell/window.cpp": '#include "shell/window.h"\n#include "shell/web_view.h"\n',
        "shell/web_view.h": "",
        "shell/web_view.cpp": '#include "shell/web_view.h"\n#include "shell/view_host.h"\n#include <gtk/gtk.h>\n',
    })
    assert include_cycles.cycles(include_cycles.units(tmp_path)) == []
