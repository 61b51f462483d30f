"""The GTK hook sourced in a clean shell, and AppRun handing over to the launcher."""
import os
import re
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


def make_bundle(root, host_libraries="libc.so.6 libc6\n"):
    appdir = os.path.join(root, "bundle")
    os.makedirs(appdir)
    shutil.copy2(os.path.join(PACKAGING, "AppRun"), appdir)
    shutil.copytree(os.path.join(PACKAGING, "apprun-hooks"), os.path.join(appdir, "apprun-hooks"))
    with open(os.path.join(appdir, "apprun-hooks", "host-libraries"), "w") as f:
        f.write(host_libraries)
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
    # GIO and libproxy load their modules from the bundle only.
    assert env["GIO_MODULE_DIR"] == f"{appdir}/usr/lib/x86_64-linux-gnu/gio/modules"
    assert env["PX_MODULE_PATH"] == f"{appdir}/usr/lib/x86_64-linux-gnu/libproxy/modules"


def test_apprun_stops_when_a_hook_is_missing(tmp_path):
    appdir = make_bundle(str(tmp_path))
    os.remove(os.path.join(appdir, "apprun-hooks", "gtk-hook.sh"))
    status, received, _ = run_apprun(os.path.join(appdir, "AppRun"))
    assert status != 0 and received is None


def loader_cache():
    """(soname, flags, path) of every entry of this machine's loader cache."""
    out = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    return [m.groups() for m in re.finditer(r"^\s+(\S+) \(([^)]*)\) => (\S+)$", out, re.M)]


STANDARD_FOLDERS = ("/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64")


def only_in_the_cache():
    """A 64-bit library that the loader finds through its cache alone (in a folder of ld.so.conf.d)."""
    for soname, flags, path in loader_cache():
        if "x86-64" in flags and os.path.dirname(path) not in STANDARD_FOLDERS and \
                not any(os.path.exists(os.path.join(folder, soname)) for folder in STANDARD_FOLDERS):
            return soname
    pytest.skip("no library here is found through the loader cache alone")


def only_32_bit():
    """A library that this machine has for i386 only, which a 64-bit program cannot load."""
    entries = loader_cache()
    for soname, flags, path in entries:
        if "x86-64" not in flags and not any(s == soname and "x86-64" in f for s, f, _ in entries) and \
                not any(os.path.exists(os.path.join(folder, soname)) for folder in STANDARD_FOLDERS):
            return soname
    pytest.skip("no 32-bit-only library here")


@pytest.mark.parametrize("listed, library_path, message", [
    # Everything there: in a standard folder, on LD_LIBRARY_PATH, through the loader cache.
    ("libc.so.6 libc6\nlibz.so.1 zlib1g\n", None, None),
    ("# a comment\n\nlibbrenvo-test.so.3 libbrenvo-test3\n", "here", None),
    ("{cache_only} some-package\n", None, None),
    # Missing: one line that names the package and what it was looked for by.
    ("libc.so.6 libc6\nlibGLESv2-absent.so.2 libgles2\n", None,
     "Brenvo: this computer lacks libgles2 (libGLESv2-absent.so.2); install it with: sudo apt install libgles2"),
    ("libgbm-absent.so.1 libgbm1\nlibc.so.6 libc6\nlibEGL-absent.so.1 libegl1\nlibEGL_x-absent.so.1 libegl1\n", None,
     "Brenvo: this computer lacks libgbm1 (libgbm-absent.so.1), libegl1 (libEGL-absent.so.1), libegl1 "
     "(libEGL_x-absent.so.1); install them with: sudo apt install libgbm1 libegl1"),
    # A folder on LD_LIBRARY_PATH that lacks it, and a library that exists for i386 only, do not count.
    ("libbrenvo-absent.so.3 libbrenvo-test3\n", "elsewhere",
     "Brenvo: this computer lacks libbrenvo-test3 (libbrenvo-absent.so.3); install it with: sudo apt install libbrenvo-test3"),
    ("{i386_only} lib32-package\n", None,
     "Brenvo: this computer lacks lib32-package ({i386_only}); install it with: sudo apt install lib32-package"),
], ids=["standard-folders", "library-path", "loader-cache", "one-missing", "two-packages-missing",
        "not-on-the-library-path", "32-bit-only"])
def test_apprun_checks_the_host_libraries_first(tmp_path, listed, library_path, message):
    # Libraries of this machine that only some lists name.
    names = {}
    if "{cache_only}" in listed:
        names["cache_only"] = only_in_the_cache()
    if "{i386_only}" in listed:
        names["i386_only"] = only_32_bit()
    listed = listed.format(**names)
    message = message and message.format(**names)
    appdir = make_bundle(str(tmp_path), listed)
    env = {"PATH": "/usr/bin:/bin", "HOME": "/home/cashier"}
    if library_path:
        folder = tmp_path / library_path
        folder.mkdir()
        (folder / "libbrenvo-test.so.3").write_bytes(b"")
        env["LD_LIBRARY_PATH"] = f"/nonexistent::{folder}"
    result = subprocess.run([os.path.join(appdir, "AppRun")], env=env, capture_output=True, text=True, timeout=30)
    if message is None:
        assert result.returncode == 0 and result.stderr == "", result.stderr
    else:
        # Nothing else ran: no launcher output, one line on standard error.
        assert result.returncode == 1 and result.stdout == ""
        assert result.stderr == message + "\n"
