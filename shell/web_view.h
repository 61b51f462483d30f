#pragma once
// One WebKitGTK web view inside a window: context, settings, scripts, schemes and policies.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
    std::optional<std::string> extensionsDirectory;
    bool zoomHotkeysEnabled = false;
    bool visible = true;
    bool focused = true;
    std::vector<bridge::PageScript> initializationScripts;
    std::vector<CustomScheme> schemes;
    /// Each string posted to the "ipc" message handler, with the view's current URL.
    std::function<void(std::string message, std::string pageUrl)> onIpcMessage;
    /// Consulted for every navigation action whose URI parses; false refuses it. Absent: the engine decides.
    std::function<bool(const std::string& url)> navigationCheck;
    enum class PageLoad { Started, Finished };
    /// Told when the top frame starts and finishes loading a page.
    std::function<void(PageLoad, const std::string& url)> onPageLoad;
};

/// Builds the view, puts it into the window's content box and starts loading. Returns the web view id.
std::uint64_t createWebview(Window&, const WebviewAttributes&, const std::string& identifier);

/// Runs script in the view's top frame, fire-and-forget; queued until the first commit. Main thread only.
void evaluateScript(std::uint64_t webviewId, const std::string& script);

/// Whether the web view still exists. Main thread only, like the lookups below.
bool webviewExists(std::uint64_t webviewId);

std::optional<std::uint64_t> webviewIdByLabel(std::string_view label);
std::optional<std::string> webviewLabel(std::uint64_t webviewId);
std::optional<std::string> webviewWindowLabel(std::uint64_t webviewId);
/// The URL the view shows now (it changes with every navigation).
std::optional<std::string> webviewUrl(std::uint64_t webviewId);

} // namespace shell
