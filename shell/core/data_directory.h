#pragma once
// Where the per-user web data store lives, decided from the environment, and keeping it private on disk.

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

/// Makes a data directory that the user owns private to the user, also when it already existed: the directory 0700,
/// its cookie jar "cookies" 0600. A jar that does not exist yet is created empty with 0600: the engine keeps the
/// mode of the jar it rewrites, but creates a missing one with the umask's (0644 with the usual umask). A jar that
/// is a symbolic link or not the user's is left alone.
void makeDataDirectoryPrivate(const std::string& directory);

/// The data directory a view uses (the configured one, else the default one), created mode 0700 when missing and
/// made private when not; nullopt when there is no home directory or the directory cannot be created (the engine
/// then keeps its default storage). Main thread.
std::optional<std::string> resolveDataDirectory(const std::optional<std::string>& configured, const std::string& identifier);

} // namespace shell
