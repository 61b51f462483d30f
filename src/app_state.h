#pragma once
// The one shared object of a run: configuration, authority, invoke key, plugins and channel data.

#include <memory>
#include <string>

#include "bridge/plugin.h"
#include "config/app_config.h"
#include "config/permission_authority.h"

namespace app {

struct AppState {
    config::AppConfig config;
    config::PackageInfo package;
    std::unique_ptr<config::PermissionAuthority> authority;
    std::string invokeKey;
    std::string ipcScript;
    bridge::PluginRegistry plugins;
};

} // namespace app
