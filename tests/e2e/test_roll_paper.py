"""Receipts on roll paper: one page at the roll's width, at 100 %, as long as the receipt, however long, on a real CUPS
queue. The page's own layout says how long the receipt is and how large its text; the printed PDF is read back."""
import subprocess

import gi
import pytest

gi.require_version("Poppler", "0.18")
from gi.repository import Poppler  # noqa: E402

from printing import click, save_choice  # noqa: E402

QUEUE = "Bobina"
MM = 72 / 25.4
FONT_PX = 12
RECEIPT_SCRIPT = """
const lines = document.getElementById('linhas');
addEventListener('mousedown', (event) => {
  const count = event.clientY < 400 ? 10 : 150;
  lines.textContent = '';
  for (let i = 1; i <= count; i++) {
    const line = document.createElement('div');
    line.textContent = `${String(i).padStart(3)} Item ..... ${i},00`;
    lines.appendChild(line);
  }
  const height = document.documentElement.getBoundingClientRect().height;
  window.print();
  report({ lines: count, height });
});
"""


def roll(width, top=2, bottom=3, side=2):
    """A roll as a thermal printer's driver offers it: its width, a long page, small margins."""
    return {"Name": f"roll_{width}mm", "DisplayName": f"Bobina {width} mm", "Width": width, "Height": 3276,
            "MarginTop": top, "MarginBottom": bottom, "MarginLeft": side, "MarginRight": side}


def pdf_pages(path):
    document = Poppler.Document.new_from_file("file://" + path, None)
    return [document.get_page(i) for i in range(document.get_n_pages())]


@pytest.mark.parametrize("width", [80, 58])
def test_a_short_and_a_long_receipt_each_come_out_as_one_page_of_the_roll(display, server, launch, home, bus, cups, width):
    cups.add_queue(QUEUE, "Bobina do caixa")
    paper = roll(width)
    save_choice(home, QUEUE, paper=paper)
    server.page("/", f"<div id='linhas' style='font: {FONT_PX}px monospace'></div>", RECEIPT_SCRIPT + "report('ready');")
    app = launch(bus=bus, cwd=home, env=cups.env())
    server.report(match=lambda r: r == "ready")
    window = app.window()

    for printed, (y, lines) in enumerate([(200, 10), (600, 150)], start=1):
        click(display, window, y=y)
        report = server.report()
        assert report["lines"] == lines
        document = cups.wait_for_documents(QUEUE, printed)[-1]
        pages = pdf_pages(document)
        assert len(pages) == 1, f"{lines} lines: {len(pages)} pages"
        page_width, page_height = pages[0].get_size()
        assert abs(page_width - width * MM) <= 1 * MM, (lines, page_width / MM)
        # As long as the page's content and the roll's top and bottom margins: a roll printer feeds and cuts once,
        # after the last line. (The lines are short enough for 58 mm, so the engine lays the receipt out as the
        # window does, give or take its rounding of line heights over 150 lines.)
        expected = (paper["MarginTop"] + paper["MarginBottom"]) * MM + report["height"] * 0.75
        assert abs(page_height - expected) <= 1 * MM + 0.005 * expected, (lines, page_height / MM, expected / MM)
        # Nothing cut off, and no paper fed after the body's margin below the last line.
        ok, rectangles = pages[0].get_text_layout()
        last_line = max(rectangle.y2 for rectangle in rectangles)
        assert 0 < page_height - paper["MarginBottom"] * MM - last_line <= 8 * 0.75 + 2, (lines, last_line, page_height)
        # At 100 %: the font is as large as the page's, 12 CSS pixels being 9 points.
        sizes = {round(attribute.font_size, 1) for attribute in pages[0].get_text_attributes()}
        assert sizes == {FONT_PX * 0.75}, sizes
        text = subprocess.run(["pdftotext", document, "-"], capture_output=True, text=True).stdout
        assert f"{lines} Item ..... {lines},00" in text
