#pragma once
// Custom URI schemes on a web context: engine requests become scheme requests for the view that sent them, and
// answers go back to the engine on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include <webkit2/webkit2.h>

#include "bridge/scheme.h"

namespace shell {

/// Answers a request to one of the program's schemes; the responder may be called from any thread.
using SchemeHandler = std::function<void(std::string_view scheme, bridge::SchemeRequest, bridge::SchemeResponder)>;

/// The handlers of one context's schemes, by the engine's web view that sends the requests. Main thread.
using SchemeHandlers = std::map<WebKitWebView*, SchemeHandler>;

/// Hands each request of the scheme to the handler of the web view that sent it, so that views sharing the context
/// are each answered as themselves; a request from a view with no handler fails. Once per context and name
/// (WebContext sees to it). Main thread.
void registerUriScheme(WebKitWebContext*, std::string_view name, std::shared_ptr<const SchemeHandlers>);

} // namespace shell
