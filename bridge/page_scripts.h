#pragma once
// Assembly of the scripts injected into every top-level page.

#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"

namespace bridge {

class PluginRegistry;

/// The IPC transport script filled with the encoder, the OS name, the channel fetch command and the invoke key.
std::string fillIpcScript(std::string_view invokeKey);

struct PageScript {
    std::string source;
    bool mainFrameOnly = true;
};

/// Every bridge script for one web view, in injection order (after the web view's own transport script).
std::vector<PageScript> pageScripts(const config::AppConfig&, const config::WindowConfig&, std::string_view ipcScript,
    std::string_view windowLabel, std::string_view webviewLabel, const PluginRegistry&);

} // namespace bridge
