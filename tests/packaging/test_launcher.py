"""The built desktop-entry launcher (AppRun.wrapped), run from temporary application directories.

The launcher finds its directory through /proc/self/exe, so each test gets its own copy of it.
"""
import os
import shutil
import subprocess
import tempfile
import textwrap

import pytest

LAUNCHER = os.environ["BRENVO_LAUNCHER"]

# The program that the entries start: prints its working directory, its arguments and its environment, each
# ended by a NUL. A shell script, since the launcher's PYTHONHOME points into the (empty) test bundle.
ECHO = textwrap.dedent("""\
    #!/bin/bash
    printf '%s\\0' "$(pwd -P)" "$#" "$@"
    env -0
    """)


def make_appdir(root, exec_line="echo-args", entry_name="app.desktop", with_usr=True):
    appdir = os.path.join(root, "app")
    os.makedirs(appdir)
    shutil.copy2(LAUNCHER, os.path.join(appdir, "AppRun.wrapped"))
    if with_usr:
        os.makedirs(os.path.join(appdir, "usr", "bin"))
        echo = os.path.join(appdir, "usr", "bin", "echo-args")
        with open(echo, "w") as f:
            f.write(ECHO)
        os.chmod(echo, 0o755)
    if exec_line is not None:
        with open(os.path.join(appdir, entry_name), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Test\nExec={exec_line}\n")
    return appdir


def launch(appdir, *args, env=None, prefix=()):
    environment = {"PATH": "/usr/bin:/bin"} if env is None else env
    return subprocess.run([*prefix, os.path.join(appdir, "AppRun.wrapped"), *args], env=environment,
                          capture_output=True, text=True, timeout=30)


def started(result):
    assert result.returncode == 0, result.stderr
    fields = result.stdout.split("\0")
    count = int(fields[1])
    env = dict(entry.split("=", 1) for entry in fields[2 + count:] if entry)
    return {"cwd": fields[0], "argv": fields[2:2 + count], "env": env}


@pytest.mark.parametrize("exec_line, args, expected", [
    ("echo-args --fixed", ["a", "b"], ["--fixed", "a", "b"]),
    ("echo-args %f --then", ["a", "b"], ["a", "--then", "b"]),
    ("echo-args %u", [], []),
    ("echo-args %f %u %f", ["a", "b"], ["a", "b"]),
    ("echo-args %F --then", ["a", "b c", "d"], ["a", "b c", "d", "--then"]),
    ("echo-args %U %f", ["a", "b"], ["a", "b"]),
    ('echo-args "two words" "%f" x"y z"', ["an arg"], ["two words", "an arg", "xy z"]),
    ('echo-args "" end', [], ["", "end"]),
])
def test_field_codes_quotes_and_appended_arguments(tmp_path, exec_line, args, expected):
    appdir = make_appdir(str(tmp_path), exec_line)
    assert started(launch(appdir, *args))["argv"] == expected


def test_unsupported_and_invalid_codes_are_dropped_with_a_warning(tmp_path):
    appdir = make_appdir(str(tmp_path), "echo-args %c %i --x %k %d %%")
    result = launch(appdir, "a")
    assert started(result)["argv"] == ["--x", "a"]
    assert result.stderr.splitlines() == [
        "WARNING: Desktop file field code %c is not currently supported",
        "WARNING: Desktop file field code %i is not currently supported",
        "WARNING: Desktop file field code %k is not currently supported",
        "WARNING: Invalid desktop file field code %d",
        "WARNING: Invalid desktop file field code %%",
    ]


def test_a_command_longer_than_a_fixed_buffer_is_run_whole(tmp_path):
    words = [f"word{i:03}" for i in range(60)]  # about 480 characters
    appdir = make_appdir(str(tmp_path), "echo-args " + " ".join(words))
    assert started(launch(appdir, "last"))["argv"] == words + ["last"]


def test_an_absurdly_long_command_is_refused_not_cut(tmp_path):
    appdir = make_appdir(str(tmp_path), "echo-args " + "x" * 70000)
    result = launch(appdir)
    assert result.returncode != 0
    assert result.stdout == ""
    assert result.stderr == f"Error: The Exec= line of {appdir}/app.desktop is longer than 65536 characters\n"


def test_runs_in_usr_with_the_bundle_on_every_search_path(tmp_path):
    appdir = make_appdir(str(tmp_path))
    env = started(launch(appdir, env={"PATH": "/usr/bin:/bin", "XDG_DATA_DIRS": "/usr/share"}))
    cwd, env = env["cwd"], env["env"]
    assert cwd == os.path.join(appdir, "usr")
    assert env["PATH"] == ":".join(f"{appdir}/{d}" for d in ("usr/bin/", "usr/sbin/", "usr/games/", "bin/", "sbin/")) \
        + ":/usr/bin:/bin"
    assert env["XDG_DATA_DIRS"] == f"{appdir}/usr/share/:/usr/share"
    assert env["PYTHONHOME"] == f"{appdir}/usr/"
    assert env["PYTHONDONTWRITEBYTECODE"] == "1"
    assert env["GST_PLUGIN_SYSTEM_PATH_1_0"] == f"{appdir}/usr/lib/gstreamer-1.0"
    # Nothing set before: no trailing separator, which would put the working directory on the path.
    for name in ("LD_LIBRARY_PATH", "PYTHONPATH", "PERLLIB", "GSETTINGS_SCHEMA_DIR", "QT_PLUGIN_PATH",
                 "GST_PLUGIN_SYSTEM_PATH"):
        assert env[name].startswith(f"{appdir}/usr/"), name
        assert "::" not in env[name] and not env[name].endswith(":"), name
    assert env["LD_LIBRARY_PATH"].split(":")[2] == f"{appdir}/usr/lib/x86_64-linux-gnu/"


def test_found_through_a_symbolic_link(tmp_path):
    appdir = make_appdir(str(tmp_path))
    link = os.path.join(str(tmp_path), "elsewhere")
    os.symlink(os.path.join(appdir, "AppRun.wrapped"), link)
    result = subprocess.run([link, "a"], env={"PATH": "/usr/bin:/bin"}, capture_output=True, text=True, timeout=30)
    assert started(result)["cwd"] == os.path.join(appdir, "usr")


def test_the_first_entry_in_directory_order_is_used(tmp_path):
    appdir = make_appdir(str(tmp_path), exec_line=None)
    for name in ("b.desktop", "a.desktop", "c.desktop", "notes.desktop.txt"):
        with open(os.path.join(appdir, name), "w") as f:
            f.write(f"[Desktop Entry]\nExec=echo-args {name}\n")
    first = next(name for name in os.listdir(appdir) if name.rsplit(".", 1)[-1] == "desktop")
    assert started(launch(appdir))["argv"] == [first]


def test_errors(tmp_path):
    cases = {
        "no entry": (make_appdir(str(tmp_path / "1"), exec_line=None), "Error: No .desktop files found\n"),
        "no exec": (make_appdir(str(tmp_path / "2"), exec_line=None),
                    "Error: Executable not found, make sure there is a line starting with 'Exec='\n"),
        "no usr": (make_appdir(str(tmp_path / "3"), with_usr=False), None),
        "no program": (make_appdir(str(tmp_path / "4"), exec_line="no-such-program-here --x"),
                       "Error: Error executing 'no-such-program-here': No such file or directory\n"),
    }
    with open(os.path.join(cases["no exec"][0], "app.desktop"), "w") as f:
        f.write("[Desktop Entry]\nName=No command\nTryExec=echo-args\n")
    cases["no usr"] = (cases["no usr"][0], f"Error: Could not cd into {cases['no usr'][0]}/usr\n")
    for name, (appdir, message) in cases.items():
        result = launch(appdir)
        assert (result.returncode != 0, result.stdout, result.stderr) == (True, "", message), name


def test_unlistable_directory():
    root = tempfile.mkdtemp(prefix="brenvo-launcher-")
    try:
        # Root lists any directory: run as nobody, who may enter the directory but not list it.
        os.chmod(root, 0o755)
        appdir = make_appdir(root)
        prefix = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--") if os.geteuid() == 0 else ()
        os.chmod(appdir, 0o111)
        result = launch(appdir, prefix=prefix)
        assert result.returncode != 0
        assert result.stderr == f"Error: Could not scan directory {appdir}\n"
    finally:
        os.chmod(os.path.join(root, "app"), 0o755)
        shutil.rmtree(root)


def test_no_proc(tmp_path):
    appdir = make_appdir(str(tmp_path))
    probe = subprocess.run(["unshare", "--mount", "--", "true"], capture_output=True)
    if probe.returncode != 0:
        pytest.skip("no mount namespaces here")
    launcher = os.path.join(appdir, "AppRun.wrapped")
    result = subprocess.run(["unshare", "--mount", "--", "sh", "-c", 'mount -t tmpfs none /proc && exec "$0"', launcher],
                            env={"PATH": "/usr/bin:/bin"}, capture_output=True, text=True, timeout=30)
    assert result.returncode != 0
    assert result.stderr == "Error: Could not access /proc/self/exe\n"
