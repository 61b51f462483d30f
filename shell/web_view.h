#pragma once
// One WebKitGTK web view inside a window: context, settings, scripts, schemes and policies.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/page_scripts.h"
#include "bridge/scheme.h"
#include "config/app_config.h"
#include "shell/window.h"

namespace shell {

/// A custom URI scheme and its handler; the handler may answer later, from any thread, through the responder.
struct CustomScheme {
    std::string name;
    std::function<void(std::uint64_t webviewId, bridge::SchemeRequest, bridge::SchemeResponder)> handler;
};

struct WebviewAttributes {
    std::string label;
    config::WebviewUrl url;
    std::optional<std::string> userAgent;
    std::optional<std::string> dataDirectory;
    bool incognito = false;
    bool transparent = false;
    std::optional<config::Rgba> backgroundColor;
    bool clipboard = false;
    bool javascriptDisabled = false;
    bool dragDropEnabled = true;
    std::optional<std::string> proxyUrl;
    bool zoomHotkeysEnabled = false;
    bool visible = true;
    bool focused = true;
    std::vector<bridge::PageScript> initializationScripts;
    std::vector<CustomScheme> schemes;
    /// Each string posted to the "ipc" message handler, with the view's current URL.
    std::function<void(std::string message, std::string pageUrl)> onIpcMessage;
};

/// Builds the view, puts it into the window's content box and starts loading. Returns the web view id.
std::uint64_t createWebview(Window&, const WebviewAttributes&, const std::string& identifier);

/// Runs script in the view's top frame, fire-and-forget; queued until the first commit. Main thread only.
void evaluateScript(std::uint64_t webviewId, const std::string& script);

/// Whether the web view still exists.
bool webviewExists(std::uint64_t webviewId);

} // namespace shell
