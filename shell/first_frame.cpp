#include "shell/first_frame.h"

#include "shell/web_view.h"

namespace shell {

void watchFirstFrame(const WebView& view, void (*mark)(const char*))
{
    // Each handler disconnects itself after its first run; the mark function is the data that tags it.
    g_signal_connect(view.webkitView(), "load-changed", G_CALLBACK(+[](WebKitWebView* webkitView, WebKitLoadEvent event, gpointer data) noexcept {
        if (event != WEBKIT_LOAD_COMMITTED)
            return;
        auto mark = reinterpret_cast<void (*)(const char*)>(data);
        mark("first-commit");
        g_signal_handlers_disconnect_by_data(webkitView, data);
        g_signal_connect_after(webkitView, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer data) noexcept -> gboolean {
            reinterpret_cast<void (*)(const char*)>(data)("first-frame");
            g_signal_handlers_disconnect_by_data(widget, data);
            return FALSE;
        }),
            data);
    }),
        reinterpret_cast<gpointer>(mark));
}

} // namespace shell
