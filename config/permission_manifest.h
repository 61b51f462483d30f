#pragma once
// The compiled-in permission manifest: which permissions exist and which commands each allows or denies.
//
// Each plugin's command list is written once (permission_manifest.cpp); its "allow-" and "deny-" permissions are
// derived from it at compile time, so a command can never lose its twin or gain a permission that names another.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace config {

struct Permission {
    std::string identifier; // e.g. "allow-set-title"
    std::vector<std::string> allowedCommands;
    std::vector<std::string> deniedCommands;
    std::optional<std::string> description;
    std::optional<std::vector<nlohmann::json>> scopeAllow;
    std::optional<std::vector<nlohmann::json>> scopeDeny;
    std::optional<std::vector<std::string>> platforms; // absent: all platforms
};

struct PermissionSet {
    std::string identifier;
    std::vector<std::string> members; // "allow-listen", or qualified: "core:path:default"
};

struct Manifest {
    std::string key;
    PermissionSet defaultSet;
    std::map<std::string, Permission, std::less<>> permissions;
    std::map<std::string, PermissionSet, std::less<>> permissionSets;
};

using PermissionManifest = std::map<std::string, Manifest, std::less<>>;

/// The manifest of this program: "core" and the nine "core:<plugin>" manifests.
PermissionManifest buildPermissionManifest();

} // namespace config
