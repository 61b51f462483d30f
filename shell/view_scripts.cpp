/*
 * Writes the JavaScript that replays an extra mouse button's press or release in the page as a DOM
 * mouse event. Only numbers, booleans and fixed words go into the text, so nothing needs quoting.
 */
#include "shell/view_scripts.h"

#include <charconv>
#include <cmath>

namespace shell {

namespace {

std::string number(double value)
{
    if (!std::isfinite(value))
        return "0";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char* boolean(bool value) { return value ? "true" : "false"; }

} // namespace

int domButton(unsigned gtkButton) { return gtkButton == 9 ? 4 : 3; }

// The bit is 1 shifted by the DOM button: 3 gives 8, 4 gives 16.
unsigned domButtonsBit(unsigned gtkButton) { return gtkButton == 9 ? 16 : 8; }

std::string extraButtonScript(const ExtraButtonEvent& event)
{
    const int button = domButton(event.gtkButton);
    // Example: held back button 8 with the primary button 1 gives 9.
    const unsigned buttons = event.heldButtons | (event.primary ? 1u : 0u) | (event.secondary ? 2u : 0u) | (event.middle ? 4u : 0u);
    const std::string x = number(event.x), y = number(event.y);
    std::string script = "(function () { const target = document.elementFromPoint(" + x + ", " + y + ") || document; "
        "const event = new MouseEvent('" + std::string(event.type == ExtraButtonEvent::Type::Down ? "mousedown" : "mouseup") + "', { "
        "button: " + std::to_string(button) + ", buttons: " + std::to_string(buttons) + ", "
        "clientX: " + x + ", clientY: " + y + ", "
        "screenX: window.screenX + " + x + ", screenY: window.screenY + " + y + ", "
        "detail: " + std::to_string(event.clickCount) + ", "
        "ctrlKey: " + boolean(event.ctrl) + ", metaKey: " + boolean(event.meta) + ", "
        "shiftKey: " + boolean(event.shift) + ", altKey: " + boolean(event.alt) + ", "
        "bubbles: true, cancelable: true, composed: true }); "
        "const notCancelled = target.dispatchEvent(event);";
    // A script-made event has no default action, so the script navigates itself, on release and
    // unless the page called preventDefault().
    if (event.type == ExtraButtonEvent::Type::Up)
        script += std::string(" if (notCancelled) window.history.") + (button == 3 ? "back" : "forward") + "();";
    script += " })();";
    return script;
}

} // namespace shell
