"""The context menu offers only what works in the window: no item that opens a new window, and saving items that
save into the Downloads folder by the download rules and say in the bar where the file went."""
import os
import struct
import time
import zlib

import harness


def png(width, height, rgb):
    """A PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PNG = png(30, 20, (200, 40, 40))

# Each target is taller than the bar, so that it is hit where the page said it is also once the bar pushed the page down.
PAGE = """
<a id="link" href="/files/relatorio.pdf" style="display:block; width:300px; height:120px; font-size:30px">relatório</a>
<img id="image" src="/files/logo.png" style="display:block; width:300px; height:200px">
<p id="text" style="height:200px">texto</p>
"""

PLACES = """
const place = (id) => { const r = document.getElementById(id).getBoundingClientRect();
                        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; };
const image = document.getElementById('image');
const ready = () => report({ link: place('link'), image: place('image'), text: place('text') });
image.complete ? ready() : image.addEventListener('load', ready);
"""


def menu_items(a11y):
    """The names of the menu items on screen, once the menu is there."""
    deadline = time.monotonic() + 20 * harness.TIMEOUT_SCALE
    while True:
        names = [item["name"] for item in a11y.find("menu item", "")]
        if names:
            return names
        assert time.monotonic() < deadline, "no context menu appeared"
        time.sleep(0.2)


def open_menu(app, window, a11y, place):
    harness.xdotool(app.display, "mousemove", "--window", window.id, place["x"], place["y"], "click", 3)
    return menu_items(a11y)


def close_menu(app, a11y):
    harness.xdotool(app.display, "key", "Escape")
    deadline = time.monotonic() + 20 * harness.TIMEOUT_SCALE
    while a11y.find("menu item", ""):
        assert time.monotonic() < deadline, "the menu did not close"
        time.sleep(0.2)


def test_the_menu_keeps_what_works_and_saves_an_image_into_downloads(server, launch, home, bus):
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    harness.write_user_dirs(home, "Downloads")
    # A file of that name is there already: the rules give the saved one a new name and leave this one alone.
    with open(os.path.join(downloads, "logo.png"), "wb") as f:
        f.write(b"kept")
    server.routes["/files/logo.png"] = (200, {"Content-Type": "image/png"}, PNG)
    server.routes["/files/relatorio.pdf"] = (200, {"Content-Type": "application/pdf"}, b"%PDF-1.4\n")
    server.page("/", PAGE, PLACES)
    app = launch(bus=bus)
    window = app.window()
    places = server.report()
    a11y = harness.Accessibility(app, bus)

    link = open_menu(app, window, a11y, places["link"])
    assert "Open Link" in link and "Copy Link Location" in link and "Download Linked File" in link, link
    assert not any("New Window" in name for name in link), link
    close_menu(app, a11y)

    text = open_menu(app, window, a11y, places["text"])
    assert "Reload" in text, text
    close_menu(app, a11y)

    image = open_menu(app, window, a11y, places["image"])
    assert "Save Image As" in image and "Copy Image" in image, image
    assert not any("New Window" in name for name in image), image
    a11y.click("menu item", "Save Image As")

    saved = os.path.join(downloads, "logo (1).png")
    bar = a11y.wait("label", "Salvo em ")
    assert bar["name"] == "Salvo em " + saved
    with open(saved, "rb") as f:
        assert f.read() == PNG
    with open(os.path.join(downloads, "logo.png"), "rb") as f:
        assert f.read() == b"kept"
    assert sorted(os.listdir(downloads)) == ["logo (1).png", "logo.png"]


def test_a_save_that_fails_says_so_in_the_bar(server, launch, home, bus):
    # The Downloads folder is missing: the file goes to the home folder, and the bar says so. The link's server then
    # fails the transfer, which the bar says too.
    server.routes["/files/logo.png"] = (200, {"Content-Type": "image/png"}, PNG)
    server.routes["/files/relatorio.pdf"] = (200, {"Content-Type": "application/pdf"}, b"%PDF-1.4\n")
    server.page("/", PAGE, PLACES)
    app = launch(bus=bus)
    window = app.window()
    places = server.report()
    a11y = harness.Accessibility(app, bus)
    open_menu(app, window, a11y, places["image"])
    a11y.click("menu item", "Save Image As")
    assert a11y.wait("label", "Salvo em ")["name"] == "Salvo em " + os.path.join(home, "logo.png")

    server.routes["/files/relatorio.pdf"] = lambda request, method, body: request.connection.close() or (500, {}, b"")
    open_menu(app, window, a11y, places["link"])
    a11y.click("menu item", "Download Linked File")
    assert a11y.wait("label", "O arquivo não foi salvo")
