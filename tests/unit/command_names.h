#pragma once
// How the manifest's entries are named, written out for the tests that walk every entry.

#include <string>
#include <string_view>

namespace unit_test {

/// The name a page invokes a plugin command by: "core:window" and "set_title" give "plugin:window|set_title".
inline std::string fullCommandName(std::string_view manifestKey, std::string_view command)
{
    if (manifestKey.starts_with("core:"))
        manifestKey.remove_prefix(5);
    return "plugin:" + std::string(manifestKey) + "|" + std::string(command);
}

/// "allow-" or "deny-" followed by the command name with every "_" replaced by "-".
inline std::string permissionIdentifier(std::string_view prefix, std::string_view command)
{
    std::string identifier(prefix);
    for (char c : command)
        identifier += c == '_' ? '-' : c;
    return identifier;
}

} // namespace unit_test
