"""The GTK hook sourced in a clean shell, and AppRun handing over to the launcher."""
import os
import shutil
import subprocess
import textwrap

import pytest

PACKAGING = os.environ["BRENVO_PACKAGING_DIR"]
HOOK = os.path.join(PACKAGING, "apprun-hooks", "gtk-hook.sh")

# Records every export of the sourced hook, in order, then lets bash do it.
RECORD_EXPORTS = r'export() { local a; for a in "$@"; do printf "%s\0" "$a" >&3; done; builtin export "$@"; }'


def tool_dir(root, gsettings=None):
    """A PATH with only what the hook may use, and a fake gsettings when given its script body."""
    path = os.path.join(root, "bin")
    os.makedirs(path, exist_ok=True)
    for tool in ("dirname", "readlink"):
        os.symlink(shutil.which(tool), os.path.join(path, tool))
    if gsettings is not None:
        fake = os.path.join(path, "gsettings")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\n" + gsettings + "\n")
        os.chmod(fake, 0o755)
    return path


def source_hook(root, gsettings=None, env=None, script_path=None):
    """(exports in order as [name, value] pairs, exit status) of the hook sourced by a strict bash whose $0 is
    script_path, with nothing in the environment but PATH and env."""
    variables = [f"PATH={tool_dir(root, gsettings)}"] + [f"{k}={v}" for k, v in (env or {}).items()]
    log = os.path.join(root, "exports")
    process = subprocess.run(
        ["env", "-i", *variables, "/bin/bash", "-c", f'set -euo pipefail; {RECORD_EXPORTS}; source "$1" 3>"$2"',
         script_path or os.path.join(root, "AppRun"), HOOK, log],
        capture_output=True, text=True, timeout=30)
    with open(log) as f:
        recorded = f.read()
    exports = [entry.split("=", 1) for entry in recorded.split("\0") if entry]
    return exports, process.returncode


def expected_exports(appdir, theme="Adwaita:light", xdg_data_dirs=""):
    return [
        ["APPDIR", appdir],
        ["GTK_DATA_PREFIX", appdir],
        ["GTK_THEME", theme],
        ["GDK_BACKEND", "x11"],
        ["XDG_DATA_DIRS", f"{appdir}/usr/share:/usr/share:{xdg_data_dirs}"],
        ["GSETTINGS_SCHEMA_DIR", f"{appdir}//usr/share/glib-2.0/schemas"],
        ["GTK_EXE_PREFIX", f"{appdir}//usr"],
        ["GTK_PATH", f"{appdir}//usr/lib/x86_64-linux-gnu/gtk-3.0:/usr/lib64/gtk-3.0:/usr/lib/x86_64-linux-gnu/gtk-3.0"],
        ["GTK_IM_MODULE_FILE", f"{appdir}//usr/lib/x86_64-linux-gnu/gtk-3.0/3.0.0/immodules.cache"],
        ["GDK_PIXBUF_MODULE_FILE", f"{appdir}//usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders.cache"],
        ["GIO_EXTRA_MODULES", f"{appdir}/usr/lib/x86_64-linux-gnu/gio/modules"],
    ]


@pytest.mark.parametrize("gsettings, theme", [
    ("echo \"'Adwaita-Dark'\"", "Adwaita:dark"),
    ("echo \"'Yaru-dark'\"", "Adwaita:dark"),
    ("echo \"'DARKNESS'\"", "Adwaita:dark"),
    ("echo \"'Adwaita'\"", "Adwaita:light"),
    ("echo \"'HighContrast'\"", "Adwaita:light"),
    # No GNOME interface schema: gsettings says so on stderr and fails.
    ("echo 'No such schema \"org.gnome.desktop.interface\"' >&2; exit 1", "Adwaita:light"),
    # It asks for exactly the GTK theme key.
    ("[ \"$*\" = 'get org.gnome.desktop.interface gtk-theme' ] && echo \"'Adwaita-dark'\"", "Adwaita:dark"),
    (None, "Adwaita:light"),
])
def test_theme_and_every_export_in_order(tmp_path, gsettings, theme):
    exports, status = source_hook(str(tmp_path), gsettings)
    assert status == 0
    assert exports == expected_exports(str(tmp_path), theme)


def test_theme_override_wins_over_the_desktop(tmp_path):
    exports, _ = source_hook(str(tmp_path), "echo \"'Adwaita-dark'\"", env={"APPIMAGE_GTK_THEME": "Custom:dark"})
    assert dict(exports)["GTK_THEME"] == "Custom:dark"


def test_preset_appdir_is_the_prefix_of_every_path(tmp_path):
    exports, status = source_hook(str(tmp_path), None, env={"APPDIR": "/opt/extracted bundle", "XDG_DATA_DIRS": "/x:/y"})
    assert status == 0
    assert exports == expected_exports("/opt/extracted bundle", xdg_data_dirs="/x:/y")


def test_appdir_is_where_the_resolved_script_is(tmp_path):
    real = tmp_path / "real"
    real.mkdir()
    (real / "AppRun").write_text("")
    link = tmp_path / "link-to-AppRun"
    link.symlink_to(real / "AppRun")
    exports, _ = source_hook(str(tmp_path), None, script_path=str(link))
    assert dict(exports)["APPDIR"] == str(real)


def test_x11_backend_on_a_wayland_desktop(tmp_path):
    exports, _ = source_hook(str(tmp_path), None, env={
        "WAYLAND_DISPLAY": "wayland-0", "XDG_SESSION_TYPE": "wayland", "GDK_BACKEND": "wayland"})
    assert dict(exports)["GDK_BACKEND"] == "x11"


# AppRun itself, with a stand-in for the launcher that prints its arguments and environment.
FAKE_LAUNCHER = textwrap.dedent("""\
    #!/bin/bash
    printf '%s\\0' "$#" "$@"
    env -0
    """)


def make_bundle(root):
    appdir = os.path.join(root, "bundle")
    os.makedirs(appdir)
    shutil.copy2(os.path.join(PACKAGING, "AppRun"), appdir)
    shutil.copytree(os.path.join(PACKAGING, "apprun-hooks"), os.path.join(appdir, "apprun-hooks"))
    with open(os.path.join(appdir, "AppRun.wrapped"), "w") as f:
        f.write(FAKE_LAUNCHER)
    os.chmod(os.path.join(appdir, "AppRun.wrapped"), 0o755)
    return appdir


def run_apprun(path, *args, env=None):
    environment = {"PATH": "/usr/bin:/bin", "HOME": "/home/cashier", **(env or {})}
    result = subprocess.run([path, *args], env=environment, capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        return result.returncode, None, None
    fields = result.stdout.split("\0")
    count = int(fields[0])
    return 0, fields[1:1 + count], dict(entry.split("=", 1) for entry in fields[1 + count:] if entry)


def test_apprun_passes_every_argument_unchanged(tmp_path):
    appdir = make_bundle(str(tmp_path))
    link = os.path.join(str(tmp_path), "brenvo")
    os.symlink(os.path.join(appdir, "AppRun"), link)
    args = ["plain", "two words", "", "--flag=*", "$HOME", "'quoted'"]
    status, received, env = run_apprun(link, *args)
    assert status == 0
    assert received == args
    assert env["APPDIR"] == appdir
    assert env["GTK_EXE_PREFIX"] == f"{appdir}//usr"
    assert env["GST_PLUGIN_SCANNER_1_0"] == f"{appdir}/usr/lib/x86_64-linux-gnu/gstreamer1.0/gstreamer-1.0/gst-plugin-scanner"
    assert env["GST_REGISTRY_1_0"] == "/home/cashier/.cache/com.brenvo.desktop/gstreamer-1.0-registry.x86_64.bin"


def test_apprun_stops_when_a_hook_is_missing(tmp_path):
    appdir = make_bundle(str(tmp_path))
    os.remove(os.path.join(appdir, "apprun-hooks", "gtk-hook.sh"))
    status, received, _ = run_apprun(os.path.join(appdir, "AppRun"))
    assert status != 0 and received is None
