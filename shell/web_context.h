#pragma once
// Web contexts shared per data directory: one cookie jar and one store for every view that names the directory.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/gref.h"

namespace shell {

struct WebContextEntry {
    GRef<WebKitWebContext> context;
    std::optional<std::string> dataDirectory; // the registry key; absent: the engine's default storage
    bool isEphemeral = false;
    bool isAutomationAllowed = false;
    std::set<std::string> webviewLabels;
    std::set<std::string> schemes; // custom schemes already registered on this context
};

struct WebContextOptions {
    std::optional<std::string> dataDirectory; // resolved already; absent: engine defaults
    bool incognito = false;
    std::optional<std::string> proxyUrl;
    std::optional<std::string> extensionsDirectory;
};

/// Starts deciding whether web processes can run in the engine's sandbox (see SandboxProbe). Call once, early in
/// start-up, before any context exists. Main thread.
void startSandboxProbe();

/// The data directory a view uses when none is configured, created mode 0700 when missing; nullopt when there is
/// no home directory or the directory cannot be created (the engine then keeps its default storage). Main thread.
std::optional<std::string> resolveDataDirectory(const std::optional<std::string>& configured, const std::string& identifier);

/// The context for a new view with that label; a new one when no view uses the data directory yet. Main thread.
std::shared_ptr<WebContextEntry> acquireWebContext(const WebContextOptions&, const std::string& webviewLabel);

/// The view with that label no longer uses the context; the last one drops it. Main thread.
void releaseWebContext(const std::shared_ptr<WebContextEntry>&, const std::string& webviewLabel);

} // namespace shell
