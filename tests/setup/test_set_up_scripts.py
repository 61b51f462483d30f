"""The README's set-up commands before they build anything: scripts/run's display check and scripts/bootstrap's
package installation, with stand-ins for dpkg-query, id, sudo and apt-get that record how they were called."""
import os
import shutil
import subprocess

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BASH = "/bin/bash"

DPKG_QUERY = """#!/bin/bash
# Every package is installed except the ones named in $MISSING.
for name in $MISSING; do [ "$name" = "${@: -1}" ] && exit 1; done
printf 'install ok installed'
"""
RECORDER = """#!/bin/bash
echo "$(basename "$0") DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$CALLS"
"""


@pytest.fixture
def tools(tmp_path):
    """A PATH of stand-ins plus the few real tools that the scripts need, and no sudo unless a test adds it."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for tool in ("env", "grep", "basename", "cat"):
        os.symlink(shutil.which(tool, path="/usr/bin:/bin"), bin_dir / tool)

    def stub(name, text):
        path = bin_dir / name
        path.write_text(text)
        path.chmod(0o755)

    stub("dpkg-query", DPKG_QUERY)
    stub("apt-get", RECORDER)
    calls = tmp_path / "calls"
    calls.touch()

    def run(*args, uid=0, missing="", with_sudo=True):
        stub("id", f"#!/bin/bash\necho {uid}\n")
        if with_sudo:
            # As sudo does, the command gets a fresh environment: only what is passed explicitly reaches apt.
            stub("sudo", RECORDER + 'exec /usr/bin/env -i PATH="$PATH" CALLS="$CALLS" "$@"\n')
        elif (bin_dir / "sudo").exists():
            (bin_dir / "sudo").unlink()
        env = {"PATH": str(bin_dir), "CALLS": str(calls), "MISSING": missing, "DEBIAN_FRONTEND": ""}
        result = subprocess.run([BASH, os.path.join(ROOT, "scripts", "bootstrap"), *args], env=env,
                                capture_output=True, text=True, timeout=60)
        return result, calls.read_text().splitlines()

    return run


def test_bootstrap_installs_only_what_is_missing_and_keeps_apt_noninteractive_through_sudo(tools):
    result, calls = tools("run", uid=1000, missing="cmake glib-networking")
    assert result.returncode == 0, result.stderr
    frontend = "DEBIAN_FRONTEND=noninteractive"
    assert calls[0].startswith("sudo DEBIAN_FRONTEND= env " + frontend)
    # apt waits for another apt or dpkg run rather than failing on its lock.
    lock = "-o DPkg::Lock::Timeout=600"
    assert calls[1] == f"apt-get {frontend} {lock} update"
    install = calls[-1].split()
    assert install[:2] == ["apt-get", frontend]
    assert "install" in install and "-y" in install and "--no-install-recommends" in install
    assert "DPkg::Lock::Timeout=600" in install
    assert install[-2:] == ["cmake", "glib-networking"]
    # apt's progress shows: nothing asks apt to be quiet.
    assert not any(word.startswith("-q") for call in calls for word in call.split())


@pytest.mark.parametrize("case", [
    # (arguments, uid, missing, sudo present) -> exit status, what is called
    (("run",), 0, "", True, 0, []),
    (("test",), 0, "xvfb", True, 0, ["apt-get"]),
    (("run",), 0, "xvfb", True, 0, []),                  # the run set needs no virtual display
    (("test",), 1000, "lintian", True, 0, ["apt-get", "sudo"]),
    (("test",), 1000, "lintian", False, 1, []),
    ((), 0, "", True, 2, []),
], ids=["all-there", "root-installs", "run-set-has-no-test-tools", "user-through-sudo", "user-without-sudo", "no-set"])
def test_bootstrap_cases(tools, case):
    args, uid, missing, with_sudo, status, called = case
    result, calls = tools(*args, uid=uid, missing=missing, with_sudo=with_sudo)
    assert result.returncode == status, result.stdout + result.stderr
    assert sorted({call.split()[0] for call in calls}) == called
    if status == 1:
        assert "sudo is not installed" in result.stderr and "lintian" in result.stderr


def test_every_package_of_the_run_set_is_in_the_test_set(tools):
    names = set()
    for line in open(os.path.join(ROOT, "scripts", "bootstrap")):
        names.update(line.split())
    result, calls = tools("test", missing=" ".join(sorted(names)))
    wanted_for_test = set(calls[-1].split()[2:]) - {"install", "-y", "--no-install-recommends"}
    _, run_calls = tools("run", missing=" ".join(sorted(names)))
    wanted_for_run = set(run_calls[-1].split()[2:]) - {"install", "-y", "--no-install-recommends"}
    assert wanted_for_run < wanted_for_test
    assert {"cmake", "g++", "libwebkit2gtk-4.1-dev", "glib-networking"} <= wanted_for_run
    assert not {"xvfb", "clang", "lintian", "libgtest-dev", "imagemagick"} & wanted_for_run


@pytest.mark.parametrize("display", [{}, {"DISPLAY": ""}, {"WAYLAND_DISPLAY": ""}, {"DISPLAY": "", "WAYLAND_DISPLAY": ""}])
def test_run_without_a_graphical_session_says_so_before_installing_or_building(tmp_path, display):
    # A copy of the scripts whose bootstrap only records that it ran: nothing may be installed or built.
    scripts = tmp_path / "scripts"
    scripts.mkdir()
    shutil.copy(os.path.join(ROOT, "scripts", "run"), scripts / "run")
    (scripts / "bootstrap").write_text(f"#!/bin/bash\ntouch {tmp_path}/bootstrapped\nexit 3\n")
    (scripts / "bootstrap").chmod(0o755)
    result = subprocess.run([BASH, str(scripts / "run")], env={"PATH": "/usr/bin:/bin", **display},
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 1
    assert result.stdout == "" and len(result.stderr.splitlines()) == 1
    assert "graphical session" in result.stderr
    assert not (tmp_path / "bootstrapped").exists() and not (tmp_path / "build").exists()

    # With a display named, it goes on to the packages.
    result = subprocess.run([BASH, str(scripts / "run")], env={"PATH": "/usr/bin:/bin", "DISPLAY": ":99"},
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 3 and (tmp_path / "bootstrapped").exists()
