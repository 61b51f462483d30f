#pragma once
// Scripts that the web view itself puts into pages: the message transport and the extra mouse buttons.

#include <string>
#include <string_view>

#include "shell_core_scripts.h"

namespace shell {

/// Defines window.ipc.postMessage over the "ipc" script message handler; injected into the top frame.
inline constexpr std::string_view kTransportScript = scripts::transport;
/// Injected into every frame of a touch till.
inline constexpr std::string_view kTouchSelectionScript = scripts::touch_selection;

/// A press or release of the back (8) or forward (9) mouse button, as GTK reports it.
struct ExtraButtonEvent {
    enum class Type { Down,
        Up };
    Type type = Type::Down;
    unsigned gtkButton = 8;   // 8 back, 9 forward
    double x = 0, y = 0;      // web view widget coordinates
    unsigned heldButtons = 0; // DOM "buttons" bits of the held back (8) and forward (16) buttons
    bool primary = false, secondary = false, middle = false;
    bool ctrl = false, meta = false, shift = false, alt = false;
    int clickCount = 1;
};

/// The DOM button number of a GTK extra button: 3 for back (8), 4 for forward (9).
int domButton(unsigned gtkButton);
/// The DOM "buttons" bit of a GTK extra button: 8 for back, 16 for forward.
unsigned domButtonsBit(unsigned gtkButton);

/// Dispatches a synthetic MouseEvent at the point; after an uncancelled "mouseup" it goes back (button 3) or
/// forward (button 4) in the page's history. The engine itself ignores these buttons.
std::string extraButtonScript(const ExtraButtonEvent&);

} // namespace shell
