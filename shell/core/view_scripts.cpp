/*
 * Turns one press or release of an extra mouse button into script text: GTK button numbers become
 * DOM ones, and the event's fields go as named values into the built-in extra_button template.
 * Nothing here runs the script.
 */
#include "shell/core/view_scripts.h"

#include "bridge/template.h"

#include <cmath>

namespace shell {

namespace {

// A coordinate the page can use: GTK reports finite ones, and anything else would be no number at all.
double coordinate(double value)
{
    return std::isfinite(value) ? value : 0;
}

} // namespace

int domButton(unsigned gtkButton) { return gtkButton == 9 ? 4 : 3; }

unsigned domButtonsBit(unsigned gtkButton) { return gtkButton == 9 ? 16 : 8; }

std::string extraButtonScript(const ExtraButtonEvent& event)
{
    using bridge::templateFill;
    const int button = domButton(event.gtkButton);
    // Held extra buttons already come as DOM bits; the others add 1, 2 and 4, so back held with
    // the primary button gives 8 | 1 = 9.
    const unsigned buttons = event.heldButtons | (event.primary ? 1u : 0u) | (event.secondary ? 2u : 0u) | (event.middle ? 4u : 0u);
    const bool isUp = event.type == ExtraButtonEvent::Type::Up;
    // history_step is JSON null on a press; a release gets "back" for button 3, else "forward".
    return bridge::fillBuiltInTemplate(scripts::extra_button,
        {
            templateFill("x", coordinate(event.x)),
            templateFill("y", coordinate(event.y)),
            templateFill("type", isUp ? "mouseup" : "mousedown"),
            templateFill("button", button),
            templateFill("buttons", buttons),
            templateFill("detail", event.clickCount),
            templateFill("ctrl_key", event.ctrl),
            templateFill("meta_key", event.meta),
            templateFill("shift_key", event.shift),
            templateFill("alt_key", event.alt),
            templateFill("history_step", isUp ? nlohmann::json(button == 3 ? "back" : "forward") : nlohmann::json()),
        });
}

} // namespace shell
