#pragma once
#include "bridge/plugin.h"

namespace bridge {

/// Registers the eight core plugins in their fixed order: path, event, window, webview, app, resources, image, menu.
void registerCorePlugins(PluginRegistry&);

} // namespace bridge
