#pragma once
// The environment that the launcher gives the program: the bundle's directories in front of each search path.
// Pure: the previous values come through a lookup function, so that tests need no real environment.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher {

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
using Environment = std::vector<std::pair<std::string, std::string>>;

/// `<appdir>/<dir>` for each dir, joined by ':', then ':' and the previous value when there is one. An unset or empty
/// previous value adds nothing: a trailing empty element would put the current directory on the search path.
std::string prependedSearchPath(std::string_view appDir, const std::vector<std::string_view>& dirs,
    const std::optional<std::string>& previous);

/// Every variable the launcher sets, in the order it sets them.
Environment launcherEnvironment(std::string_view appDir, const EnvironmentLookup& lookup);

} // namespace launcher
