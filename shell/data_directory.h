#pragma once
// Where the per-user web data store lives, decided from the environment without touching the disk.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The user data home: XDG_DATA_HOME when it is set and absolute (a relative value is ignored, as the
/// base-directory rules require), else HOME/.local/share; nullopt when neither gives a path.
std::optional<std::string> userDataHome(std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home);

/// The directory named after the program's identifier inside the user data home.
std::optional<std::string> defaultDataDirectory(std::string_view identifier, std::optional<std::string_view> xdgDataHome,
    std::optional<std::string_view> home);

} // namespace shell
