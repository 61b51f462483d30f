"""The built application directory and Debian package: layout, shipped data, libraries, caches and dependencies."""
import fnmatch
import gzip
import importlib.machinery
import os
import re
import struct
import subprocess
import tempfile
import types

import pytest

BUILD = os.environ["BRENVO_BUILD_DIR"]
APPDIR = os.path.realpath(os.environ["BRENVO_APPDIR"])
DEB = os.environ["BRENVO_DEB"]
LIB = os.path.join(APPDIR, "usr", "lib", "x86_64-linux-gnu")
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

# What must never be bundled: the C library family, the C++ runtime, the graphics stack, the X connection libraries
# that the host's GL drivers share, fonts.
NEVER_BUNDLED = ["libc.so*", "libm.so*", "ld-linux*", "libpthread.so*", "libdl.so*", "libstdc++.so*", "libgcc_s.so*",
             "libGL*", "libEGL*", "libgbm.so*", "libdrm*", "libX11.so*", "libxcb.so*", "libxcb-shm.so*", "libxcb-dri*",
             "libfontconfig.so*", "libfreetype.so*"]


def host_part():
    """The build script's own list of libraries that it leaves to the host."""
    loader = importlib.machinery.SourceFileLoader("build_appdir", os.path.join(os.environ["BRENVO_PACKAGING_DIR"], "build-appdir"))
    module = types.ModuleType(loader.name)
    loader.exec_module(module)
    return module.HOST_ONLY


def png_header(path):
    """(width, height, colour type) from a PNG's IHDR chunk."""
    with open(path, "rb") as f:
        data = f.read(26)
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", path
    width, height, _, colour_type = struct.unpack(">IIBB", data[16:26])
    return width, height, colour_type


def elf_files(root):
    for directory, _, files in os.walk(root):
        for name in files:
            path = os.path.join(directory, name)
            if os.path.islink(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def bundle_environment():
    return {"PATH": "/usr/bin:/bin", "LD_LIBRARY_PATH": LIB + "/", "HOME": tempfile.gettempdir()}


def test_root_layout():
    assert os.access(os.path.join(APPDIR, "AppRun"), os.X_OK)
    assert os.access(os.path.join(APPDIR, "AppRun.wrapped"), os.X_OK)
    assert os.path.isfile(os.path.join(APPDIR, "apprun-hooks", "gtk-hook.sh"))
    assert png_header(os.path.join(APPDIR, "com.brenvo.desktop.png")) == (256, 256, 6)  # 6: RGBA
    assert png_header(os.path.join(APPDIR, ".DirIcon")) == (256, 256, 6)
    entries = [name for name in os.listdir(APPDIR) if name.endswith(".desktop")]
    assert entries == ["com.brenvo.desktop.desktop"]
    assert os.access(os.path.join(APPDIR, "usr", "bin", "brenvo-desktop"), os.X_OK)
    for size in ICON_SIZES:
        icon = os.path.join(APPDIR, "usr", "share", "icons", "hicolor", f"{size}x{size}", "apps", "com.brenvo.desktop.png")
        assert png_header(icon) == (size, size, 6)


def test_desktop_entry_and_metainfo_validate():
    for entry in (os.path.join(APPDIR, "com.brenvo.desktop.desktop"),
                  os.path.join(APPDIR, "usr", "share", "applications", "com.brenvo.desktop.desktop")):
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        assert result.returncode == 0 and result.stdout == "", result.stdout
    metainfo = os.path.join(APPDIR, "usr", "share", "metainfo", "com.brenvo.desktop.metainfo.xml")
    result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def test_desktop_entry_names_the_program_its_icon_and_window_class():
    with open(os.path.join(APPDIR, "com.brenvo.desktop.desktop")) as f:
        keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    assert keys["Exec"] == "brenvo-desktop"
    assert keys["Icon"] == "com.brenvo.desktop"
    # The class part of the window's WM_CLASS, so that docks group the window under this entry.
    assert keys["StartupWMClass"] == "Brenvo-desktop"
    assert keys["Comment"] == "Sistema de Ponto de Venda da Brenvo"


def needed(path):
    out = subprocess.run(["readelf", "--dynamic", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(\S+)\]", out), re.findall(r"\(RUNPATH\)\s+Library runpath: \[(\S+)\]", out)


def test_every_bundled_elf_finds_its_libraries_in_the_bundle_by_itself_or_on_the_host():
    # A plain ldd, without the launcher's library path: the RUNPATH of each file leads into the bundle.
    host = host_part()
    elves = list(elf_files(APPDIR))
    assert len(elves) > 100
    for path in elves:
        if path.endswith("AppRun.wrapped"):
            continue
        direct, runpath = needed(path)
        assert len(runpath) == 1 and os.path.realpath(runpath[0].replace("$ORIGIN", os.path.dirname(path))) == LIB, path
        out = subprocess.run(["ldd", path], env={}, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if "=>" not in parts:
                continue
            name, target = parts[0], os.path.realpath(parts[2]) if parts[2] != "not" else "not found"
            assert target != "not found", f"{path}: {name} not found"
            if any(fnmatch.fnmatchcase(name, pattern) for pattern in NEVER_BUNDLED):
                assert not target.startswith(APPDIR), f"{path}: host-only {name} is bundled"
            elif name in direct and not any(fnmatch.fnmatchcase(name, pattern) for pattern in host):
                # (A bundled library that only a host library asks for resolves on the host, as ldd sees it; the
                # launcher's library path gives the bundle's copy to both.)
                assert target.startswith(LIB + "/"), f"{path}: {name} resolves to the host's {target}"


def test_host_libraries_list_what_the_bundle_takes_from_the_host_with_their_packages():
    with open(os.path.join(APPDIR, "apprun-hooks", "host-libraries")) as f:
        listed = dict(line.split() for line in f if line.strip() and not line.startswith("#"))
    # The GL ES library that libepoxy opens at run time, and what the bundle links.
    assert {"libGLESv2.so.2": "libgles2", "libEGL.so.1": "libegl1", "libgbm.so.1": "libgbm1", "libGL.so.1": "libgl1",
            "libfontconfig.so.1": "libfontconfig1", "libX11.so.6": "libx11-6", "libxcb.so.1": "libxcb1"}.items() <= listed.items()
    host = host_part()
    assert all(any(fnmatch.fnmatchcase(name, pattern) for pattern in host) for name in listed), listed
    assert not set(listed) & set(os.listdir(LIB))


def test_the_engine_stack_is_carried():
    names = set(os.listdir(LIB))
    for soname in ("libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libgtk-3.so.0", "libgdk-3.so.0",
                   "libsoup-3.0.so.0", "libglib-2.0.so.0", "libgio-2.0.so.0", "libgnutls.so.30", "libgstreamer-1.0.so.0",
                   "libwayland-client.so.0", "libwayland-egl.so.1", "libXi.so.6", "libcairo.so.2", "libpango-1.0.so.0",
                   # Which a minimal host lacks: the text shaper, cairo's X render library, the speech engine's ALSA.
                   "libharfbuzz.so.0", "libxcb-render.so.0", "libasound.so.2",
                   # The proxy resolver of desktops other than GNOME.
                   "libproxy.so.1"):
        assert soname in names, soname
    assert [n for n in names if any(fnmatch.fnmatchcase(n, pattern) for pattern in NEVER_BUNDLED)] == []
    engine = os.path.join(LIB, "webkit2gtk-4.1")
    assert sorted(os.listdir(engine)) == ["WebKitNetworkProcess", "WebKitWebProcess", "injected-bundle"]


def test_engine_helper_paths_are_rewritten_to_the_bundle():
    with open(os.path.join(LIB, "libwebkit2gtk-4.1.so.0"), "rb") as f:
        data = f.read()
    assert b"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1\0" not in data
    assert b"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/injected-bundle/\0" not in data
    assert data.count(b"././/lib/x86_64-linux-gnu/webkit2gtk-4.1\0") == 1
    assert data.count(b"././/lib/x86_64-linux-gnu/webkit2gtk-4.1/injected-bundle/\0") == 1
    # Both resolve from usr/, the launcher's working directory.
    usr = os.path.join(APPDIR, "usr")
    assert os.path.isfile(os.path.join(usr, "././/lib/x86_64-linux-gnu/webkit2gtk-4.1", "WebKitWebProcess"))


def test_module_caches_are_relative_and_keep_host_services_out():
    gio = os.path.join(LIB, "gio", "modules")
    assert sorted(os.listdir(gio)) == ["giomodule.cache", "libdconfsettings.so", "libgiognomeproxy.so", "libgiognutls.so",
                                       "libgiolibproxy.so"]
    with open(os.path.join(gio, "giomodule.cache")) as f:
        cache = f.read()
    for line in ("libgiognutls.so: gio-tls-backend", "libdconfsettings.so: gsettings-backend",
                 "libgiognomeproxy.so: gio-proxy-resolver", "libgiolibproxy.so: gio-proxy-resolver"):
        assert line in cache, line
    # libproxy's plugin folder, which the GIO hook names, holds none.
    assert os.listdir(os.path.join(LIB, "libproxy", "modules")) == []
    for cache in ("gdk-pixbuf-2.0/2.10.0/loaders.cache", "gtk-3.0/3.0.0/immodules.cache"):
        with open(os.path.join(LIB, cache)) as f:
            text = f.read()
        assert '"lib/x86_64-linux-gnu/' in text, cache
        assert BUILD not in text and '"/usr/lib' not in text, cache
    assert os.path.isfile(os.path.join(APPDIR, "usr", "share", "glib-2.0", "schemas", "gschemas.compiled"))
    assert os.path.isfile(os.path.join(APPDIR, "usr", "share", "icons", "Adwaita", "index.theme"))


def test_pixbuf_loaders_load_from_the_bundle():
    # The loaders cache names files relative to usr/; a loader outside the library (SVG) proves the path works.
    svg = os.path.join(tempfile.mkdtemp(), "mark.svg")
    with open(svg, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>')
    script = ("import gi; gi.require_version('GdkPixbuf', '2.0'); from gi.repository import GdkPixbuf; "
              f"p = GdkPixbuf.Pixbuf.new_from_file({svg!r}); print(p.get_width(), p.get_height()); "
              "print(open('/proc/self/maps').read())")
    env = {**bundle_environment(),
           "GDK_PIXBUF_MODULE_FILE": f"{APPDIR}//usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders.cache"}
    result = subprocess.run(["/usr/bin/python3", "-c", script], cwd=os.path.join(APPDIR, "usr"), env=env,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == "20 10"
    assert f"{LIB}/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-svg.so" in result.stdout
    mapped = {line.split()[-1] for line in result.stdout.splitlines()[1:] if "/" in line}
    assert not any(path.startswith("/usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/") for path in mapped)


def test_debian_package_contents_and_dependencies():
    assert os.path.basename(DEB) == "brenvo-desktop_1.0.0_amd64.deb"
    contents = subprocess.run(["dpkg-deb", "-c", DEB], check=True, capture_output=True, text=True).stdout
    files = {line.split()[-1] for line in contents.splitlines() if not line.startswith("d")}
    expected = {"./usr/bin/brenvo-desktop", "./usr/share/applications/com.brenvo.desktop.desktop",
                "./usr/share/metainfo/com.brenvo.desktop.metainfo.xml"}
    expected |= {f"./usr/share/icons/hicolor/{s}x{s}/apps/com.brenvo.desktop.png" for s in ICON_SIZES}
    expected |= {"./usr/share/man/man1/brenvo-desktop.1.gz", "./usr/share/doc/brenvo-desktop/copyright",
                 "./usr/share/doc/brenvo-desktop/changelog.gz", "./usr/share/doc/brenvo-desktop/examples/settings.ini",
                 "./usr/share/brenvo-desktop/autostart/com.brenvo.desktop.desktop",
                 "./usr/lib/systemd/user/brenvo-desktop.service"}
    assert files == expected

    def field(name):
        return subprocess.run(["dpkg-deb", "-f", DEB, name], check=True, capture_output=True, text=True).stdout.strip()

    assert (field("Package"), field("Version"), field("Architecture")) == ("brenvo-desktop", "1.0.0", "amd64")
    info = subprocess.run(["dpkg-deb", "-I", DEB], check=True, capture_output=True, text=True).stdout
    assert "Depends:" in info
    depends = {item.split()[0] for item in field("Depends").split(", ")}
    assert {"libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libglib2.0-0", "glib-networking", "ca-certificates",
            "bubblewrap", "xdg-dbus-proxy"} <= depends


def test_debian_package_data_validates():
    root = tempfile.mkdtemp()
    subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
    entry = os.path.join(root, "usr", "share", "applications", "com.brenvo.desktop.desktop")
    assert subprocess.run(["desktop-file-validate", entry], capture_output=True).returncode == 0
    metainfo = os.path.join(root, "usr", "share", "metainfo", "com.brenvo.desktop.metainfo.xml")
    assert subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True).returncode == 0


def test_the_start_at_login_validates_and_restarts_only_a_failed_till():
    root = tempfile.mkdtemp()
    subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
    entry = os.path.join(root, "usr", "share", "brenvo-desktop", "autostart", "com.brenvo.desktop.desktop")
    result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    assert result.returncode == 0 and result.stdout == "", result.stdout
    with open(os.path.join(root, "usr", "lib", "systemd", "user", "brenvo-desktop.service")) as f:
        unit = f.read()
    settings = dict(line.split("=", 1) for line in unit.splitlines() if "=" in line and not line.startswith("#"))
    assert (settings["Restart"], settings["StartLimitBurst"], settings["StartLimitIntervalSec"]) == ("on-failure", "10", "300")
    assert settings["ExecStart"] == "/usr/bin/brenvo-desktop"
    # Verified as the user's manager would load it, with the program it starts where this build has it.
    runtime = tempfile.mkdtemp()
    copy = os.path.join(runtime, "brenvo-desktop.service")
    with open(copy, "w") as f:
        f.write(unit.replace("/usr/bin/brenvo-desktop", os.path.join(BUILD, "brenvo-desktop")))
    result = subprocess.run(["systemd-analyze", "--user", "--man=no", "verify", copy], capture_output=True, text=True,
                            env={**os.environ, "XDG_RUNTIME_DIR": runtime})
    assert result.returncode == 0 and result.stderr == "", result.stderr


def test_the_example_settings_file_names_every_key_with_its_default():
    root = tempfile.mkdtemp()
    subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
    with open(os.path.join(root, "usr", "share", "doc", "brenvo-desktop", "examples", "settings.ini"), encoding="utf-8") as f:
        text = f.read()
    keys = re.findall(r"^#([a-z-]+)=(\S+)$", text, re.MULTILINE)
    assert [key for key, _ in keys] == ["fullscreen", "monitor", "zoom", "zoom-keys", "touch", "hide-cursor", "keep-screen-on",
                                    "customer-display", "customer-display-monitor"]
    assert "[Till]" in text


def test_debian_package_is_lintian_clean():
    result = subprocess.run(["lintian", "--no-cfg", "--fail-on", "error,warning", DEB], capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
    assert result.returncode == 0 and tags == [], result.stdout + result.stderr


def test_debian_package_is_hardened():
    # At lintian's most thorough, nothing about hardening and nothing left that Debian's packaging strips.
    result = subprocess.run(["lintian", "-I", "--pedantic", "--no-cfg", DEB], capture_output=True, text=True)
    tags = [line for line in result.stdout.splitlines() if "hardening-" in line or "binary-has-unneeded-section" in line]
    assert tags == [], result.stdout
    root = tempfile.mkdtemp()
    subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
    # Control-flow protection aside: Debian 12's C library start files carry no mark of it, so no program has it.
    check = subprocess.run(["hardening-check", "--nocfprotection", os.path.join(root, "usr", "bin", "brenvo-desktop")],
                           capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr


def test_debian_package_documents_this_version_and_where_the_data_lives():
    root = tempfile.mkdtemp()
    subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
    with gzip.open(os.path.join(root, "usr", "share", "doc", "brenvo-desktop", "changelog.gz"), "rt") as f:
        assert f.readline().startswith("brenvo-desktop (1.0.0) ")
    page = subprocess.run(["man", "-l", os.path.join(root, "usr", "share", "man", "man1", "brenvo-desktop.1.gz")],
                          capture_output=True, text=True, env={"PATH": "/usr/bin:/bin", "MANWIDTH": "200", "LANG": "C.UTF-8"})
    assert page.returncode == 0 and page.stderr == "", page.stderr
    for text in ("brenvo-desktop - desktop window of the Brenvo point-of-sale system", "com.brenvo.desktop/cookies",
                 "user-dirs.dirs", "XDG_DATA_HOME", "print-settings.ini", "Ctrl+Shift+P", "silent=true", "beforeunload"):
        assert text in page.stdout, text


def section_names(path):
    out = subprocess.run(["readelf", "--section-headers", "--wide", path], check=True, capture_output=True, text=True).stdout
    return set(re.findall(r"\]\s+(\.\S+)", out))


def test_our_programs_are_stripped_in_the_bundle_and_the_package():
    root = tempfile.mkdtemp()
    subprocess.run(["dpkg-deb", "-x", DEB, root], check=True)
    for path in (os.path.join(APPDIR, "usr", "bin", "brenvo-desktop"), os.path.join(APPDIR, "AppRun.wrapped"),
                 os.path.join(root, "usr", "bin", "brenvo-desktop")):
        sections = section_names(path)
        assert ".text" in sections, path
        assert ".symtab" not in sections and not any(name.startswith(".debug") for name in sections), path
