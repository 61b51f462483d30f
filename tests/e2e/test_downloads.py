"""Downloads from the page land in the user's Downloads folder, never overwrite a file and never leave it."""
import os
import time

import harness

PDF = b"%PDF-1.4\n% test report\n"


def attachment(name_header):
    return (200, {"Content-Type": "application/pdf", "Content-Disposition": name_header}, PDF)


def download_page(server, paths):
    """A page that starts every download at once, each from a frame of its own."""
    frames = "".join(f"<iframe src='{path}'></iframe>" for path in paths)
    server.page("/", frames, "report('ready');")


def wait_for_files(directory, count, timeout=20):
    """The finished files of the directory once there are that many (the engine's partial files left out)."""
    deadline = time.monotonic() + timeout
    while True:
        names = sorted(n for n in os.listdir(directory) if not n.endswith(".wkdownload")) if os.path.isdir(directory) else []
        if len(names) >= count and not any(n.endswith(".wkdownload") for n in os.listdir(directory)):
            return names
        assert time.monotonic() < deadline, f"downloads did not arrive: {names}"
        time.sleep(0.1)


def test_the_same_name_twice_gives_a_numbered_second_file(server, launch, home):
    downloads = os.path.join(home, "Baixados")
    os.makedirs(downloads)
    harness.write_user_dirs(home, "Baixados")
    server.routes["/report"] = attachment('attachment; filename="report.pdf"')
    download_page(server, ["/report"])
    app = launch()
    assert server.report() == "ready"
    assert wait_for_files(downloads, 1) == ["report.pdf"]
    # The second download of the page's next load must not touch the first file.
    with open(os.path.join(downloads, "report.pdf"), "ab") as f:
        f.write(b"kept")
    app.stop()
    app = launch()
    assert server.report() == "ready"
    assert wait_for_files(downloads, 2) == ["report (1).pdf", "report.pdf"]
    with open(os.path.join(downloads, "report.pdf"), "rb") as f:
        assert f.read() == PDF + b"kept"
    with open(os.path.join(downloads, "report (1).pdf"), "rb") as f:
        assert f.read() == PDF


def test_two_downloads_of_one_name_started_together_both_survive(server, launch, home):
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    harness.write_user_dirs(home, "Downloads")
    server.routes["/a"] = server.routes["/b"] = attachment('attachment; filename="report.pdf"')
    download_page(server, ["/a", "/b"])
    launch()
    assert server.report() == "ready"
    assert wait_for_files(downloads, 2) == ["report (1).pdf", "report.pdf"]


HOSTILE = {
    "/up": 'attachment; filename="../../evil.sh"',
    "/absolute": 'attachment; filename="/etc/brenvo-evil"',
    "/encoded": "attachment; filename*=UTF-8''..%2F..%2Fencoded.sh",
    "/control": "attachment; filename*=UTF-8''bad%0A%01name.txt",
    "/dots": 'attachment; filename=".."',
}


def test_hostile_suggested_names_stay_inside_the_downloads_folder(server, launch, home):
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    harness.write_user_dirs(home, "Downloads")
    for path, header in HOSTILE.items():
        server.routes[path] = attachment(header)
    download_page(server, list(HOSTILE))
    launch()
    assert server.report() == "ready"
    names = wait_for_files(downloads, len(HOSTILE))
    assert len(names) == len(HOSTILE)
    for name in names:
        assert "/" not in name and not name.startswith(".") and all(ord(c) >= 0x20 for c in name), name
    assert not os.path.exists("/etc/brenvo-evil")
    outside = [n for n in os.listdir(home) if n not in ("Downloads", ".config", ".local", ".runtime", "stderr.log", ".cache")]
    assert outside == []


def test_a_missing_downloads_folder_falls_back_to_home(server, launch, home):
    harness.write_user_dirs(home, "Missing")
    server.routes["/report"] = attachment('attachment; filename="report.pdf"')
    download_page(server, ["/report"])
    launch()
    assert server.report() == "ready"
    deadline = time.monotonic() + 20
    while not os.path.isfile(os.path.join(home, "report.pdf")):
        assert time.monotonic() < deadline, os.listdir(home)
        time.sleep(0.1)
    assert not os.path.exists(os.path.join(home, "Missing"))
