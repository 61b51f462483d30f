#pragma once
// Custom URI schemes on a web context: engine requests become scheme requests for the view that sent them, and
// answers go back to the engine on the main thread.

#include <string_view>

#include <webkit2/webkit2.h>

namespace shell {

/// Hands each request of the scheme to the web view that sent it (WebView::handleSchemeRequest), so that views
/// sharing the context are each answered as themselves. Once per context and name (WebContext sees to it). Main thread.
void registerUriScheme(WebKitWebContext*, std::string_view name);

} // namespace shell
