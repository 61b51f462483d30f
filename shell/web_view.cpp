#include "shell/web_view.h"

#include <webkit2/webkit2.h>

// FIXME: placeholder until the web view lands: a plain view that loads its URL.
namespace shell {

std::uint64_t createWebview(Window& window, const WebviewAttributes& attributes, const std::string&)
{
    GtkWidget* view = webkit_web_view_new();
    gtk_box_pack_start(window.contentBox(), view, TRUE, TRUE, 0);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), attributes.url.value.c_str());
    gtk_widget_show(view);
    return 1;
}

void evaluateScript(std::uint64_t, const std::string&) { }

bool webviewExists(std::uint64_t) { return false; }

} // namespace shell
