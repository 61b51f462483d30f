#pragma once
// The desktop's light/dark preference, read from the desktop portal on the session bus.

#include <functional>
#include <optional>

#include "config/app_config.h"

namespace shell {

/// One "Read" of the portal's color-scheme on a private connection (5000 ms at most); nullopt when the bus,
/// the portal or the answer's type fails.
std::optional<config::Theme> queryColorScheme();

/// Watches "SettingChanged" on a thread of its own; each change reaches onChange on the main thread.
/// Returns false, and starts nothing, when the bus or the match rule cannot be set up.
bool startThemeWatcher(std::function<void(config::Theme)> onChange);

} // namespace shell
