#pragma once
// The one shared object of a run: configuration, authority, invoke key, plugins and channel data.

#include <memory>
#include <string>

#include "bridge/channel.h"
#include "bridge/dispatch.h"
#include "bridge/event_listeners.h"
#include "bridge/ipc_handler.h"
#include "bridge/plugin.h"
#include "config/app_config.h"
#include "config/permission_authority.h"
#include "shell/core/till_settings.h"

namespace app {

struct AppState {
    config::AppConfig config;
    config::PackageInfo package;
    // The installer's settings for a till; none of them reaches the configuration record's security or URL.
    shell::TillSettings till;
    std::unique_ptr<config::PermissionAuthority> authority;
    std::string invokeKey;
    std::string ipcScript;
    bridge::PluginRegistry plugins;
    std::shared_ptr<bridge::ChannelDataCache> channels;
    bridge::EventListeners listeners;
    // The invoke path, built once the plugins are initialised.
    std::unique_ptr<bridge::TaskRuntime> runtime;
    std::unique_ptr<bridge::Dispatcher> dispatcher;
    std::unique_ptr<bridge::IpcHandler> ipc;
};

} // namespace app
