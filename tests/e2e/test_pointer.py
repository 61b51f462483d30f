"""A till's pointer and touch screen: hide-cursor=true leaves no pointer over the window, whatever the page asks
for; touch=true keeps a finger's long press from selecting text outside the fields.

The X server here has no touch device, so the fingers themselves (one at a time for the page, no menu on a long
press) are not driven: the selection rule is tried with the page's own pointer and selection events.
"""
import time

import pytest
from Xlib import display as xdisplay

import harness
from test_settings import write_user_settings

CURSOR_PAGE = """
<a href="#" style="position:absolute; left:100px; top:100px; font-size:60px; cursor:pointer">link</a>
<textarea style="position:absolute; left:100px; top:300px; width:400px; height:200px"></textarea>
"""


def cursor_is_blank(d):
    image = d.xfixes_get_cursor_image(d.screen().root)
    return all(pixel & 0xFF000000 == 0 for pixel in image.cursor_image)


@pytest.mark.parametrize("hidden", [True, False])
def test_the_pointer_is_invisible_over_the_window(display, server, launch, home, hidden):
    write_user_settings(home, f"[Till]\nhide-cursor={'true' if hidden else 'false'}\n")
    server.page("/", CURSOR_PAGE, "report('ready');")
    app = launch()
    window = app.window()
    server.report()
    d = xdisplay.Display(display.name)
    try:
        d.xfixes_query_version()
        seen = []
        for x, y in [(600, 700), (150, 140), (300, 400)]:
            harness.xdotool(display, "mousemove", "--window", window.id, x, y)
            # The page's cursor follows the pointer after a moment.
            time.sleep(0.5)
            seen.append(cursor_is_blank(d))
        assert seen == [hidden] * 3
    finally:
        d.close()


SELECTION_PAGE = """
const paragraph = document.getElementById('text');
const field = document.getElementById('field');
function tried(pointerType, target) {
  window.dispatchEvent(new PointerEvent('pointerdown', { pointerType, bubbles: true }));
  return !target.dispatchEvent(new Event('selectstart', { bubbles: true, cancelable: true }));
}
report({ touchText: tried('touch', paragraph), touchField: tried('touch', field), mouseText: tried('mouse', paragraph) });
"""


@pytest.mark.parametrize("touch", [True, False])
def test_a_finger_selects_no_text_outside_the_fields(server, launch, home, touch):
    write_user_settings(home, f"[Till]\ntouch={'true' if touch else 'false'}\n")
    server.page("/", "<p id='text'>Total R$ 10,00</p><input id='field' value='123'>", SELECTION_PAGE)
    launch()
    assert server.report() == {"touchText": touch, "touchField": False, "mouseText": False}
