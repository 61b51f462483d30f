#pragma once
// The zoom keys of a till: Ctrl+plus, Ctrl+minus and Ctrl+0 zoom the page, and the cashier's choice is kept.

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/gref.h"
#include "shell/taken_keys.h"

namespace shell {

/// Sets the view's zoom at start (the kept choice, else the setting) and, with the keys on, takes Ctrl+plus (also
/// Ctrl+= and the keypad's plus), Ctrl+minus and Ctrl+0 from the page to step it; each step is kept in zoom.ini in the
/// data directory. With the keys off every key reaches the page. Main thread.
class ZoomKeys {
public:
    ZoomKeys(WebKitWebView*, GtkWindow*, const std::optional<std::string>& dataDirectory, int settingsZoom, bool hasKeys);
    ~ZoomKeys();
    ZoomKeys(const ZoomKeys&) = delete;
    ZoomKeys& operator=(const ZoomKeys&) = delete;

private:
    gboolean onKey(GdkEventKey*);

    WebKitWebView* m_view; // outlives this
    GRef<GtkWindow> m_window;
    std::optional<std::string> m_path;
    int m_settingsZoom;
    int m_zoom;
    TakenKeys m_takenKeys;
};

} // namespace shell
