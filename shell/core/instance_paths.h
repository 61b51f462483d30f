#pragma once
// The names that one program per data store goes by: its lock, its socket and the message a later start sends.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// Where the lock and the socket of a data store live: in the user's runtime directory when there is one (named after
/// the store, so that stores of one user do not meet), else in the store itself.
struct InstancePaths {
    std::string lock;
    std::string socket;
};
InstancePaths instancePaths(std::optional<std::string_view> runtimeDirectory, std::string_view dataDirectory, std::string_view identifier);

/// What a later start sends: the token that lets the window manager or compositor give the first one the focus
/// (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN), possibly empty. Read back only when it is plain visible ASCII.
std::string activationMessage(std::string_view token);
std::optional<std::string> activationToken(std::string_view message);

} // namespace shell
