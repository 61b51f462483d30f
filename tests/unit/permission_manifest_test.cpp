#include "config/permission_manifest.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

class PermissionManifestTest : public testing::Test {
protected:
    const config::PermissionManifest manifest = config::buildPermissionManifest();
};

TEST_F(PermissionManifestTest, HasTheTenManifestsInKeyOrder)
{
    std::vector<std::string> keys;
    for (const auto& [key, entry] : manifest) {
        EXPECT_EQ(entry.key, key);
        keys.push_back(key);
    }
    const std::vector<std::string> expected { "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
        "core:resources", "core:tray", "core:webview", "core:window" };
    EXPECT_EQ(keys, expected);
}

TEST_F(PermissionManifestTest, CountsCommandsAndPermissions)
{
    const std::map<std::string, std::size_t> commandCounts { { "core", 0 }, { "core:app", 15 }, { "core:event", 4 },
        { "core:image", 5 }, { "core:menu", 22 }, { "core:path", 8 }, { "core:resources", 1 }, { "core:tray", 12 },
        { "core:webview", 18 }, { "core:window", 78 } };
    std::size_t permissions = 0;
    for (const auto& [key, entry] : manifest) {
        SCOPED_TRACE(key);
        EXPECT_EQ(entry.permissions.size(), 2 * commandCounts.at(key));
        EXPECT_TRUE(entry.permissionSets.empty());
        permissions += entry.permissions.size();
    }
    EXPECT_EQ(permissions, 326u);
}

TEST_F(PermissionManifestTest, EveryAllowHasItsDenyTwinForExactlyOneCommand)
{
    std::set<std::string> fullNames;
    for (const auto& [key, entry] : manifest) {
        for (const auto& [identifier, permission] : entry.permissions) {
            SCOPED_TRACE(key + " " + identifier);
            EXPECT_EQ(permission.identifier, identifier);
            EXPECT_FALSE(permission.description || permission.scopeAllow || permission.scopeDeny || permission.platforms);
            EXPECT_EQ(permission.allowedCommands.size() + permission.deniedCommands.size(), 1u);
            if (identifier.starts_with("allow-")) {
                ASSERT_EQ(permission.allowedCommands.size(), 1u);
                const auto& command = permission.allowedCommands[0];
                EXPECT_EQ(identifier, config::permissionIdentifier("allow-", command));
                auto twin = entry.permissions.find("deny-" + identifier.substr(6));
                ASSERT_NE(twin, entry.permissions.end());
                EXPECT_TRUE(twin->second.allowedCommands.empty());
                EXPECT_EQ(twin->second.deniedCommands, std::vector<std::string> { command });
                EXPECT_TRUE(fullNames.insert(config::fullCommandName(key, command)).second);
            } else {
                ASSERT_TRUE(identifier.starts_with("deny-"));
                ASSERT_EQ(permission.deniedCommands.size(), 1u);
                EXPECT_EQ(identifier, config::permissionIdentifier("deny-", permission.deniedCommands[0]));
                EXPECT_TRUE(entry.permissions.contains("allow-" + identifier.substr(5)));
            }
        }
    }
    EXPECT_EQ(fullNames.size(), 163u);
    for (const char* name : { "plugin:window|set_title", "plugin:app|quarn_version", "plugin:tray|new", "plugin:event|emit_to",
             "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:resources|close", "plugin:path|resolve_directory",
             "plugin:webview|internal_toggle_devtools", "plugin:image|from_bytes" })
        EXPECT_TRUE(fullNames.contains(name)) << name;
    EXPECT_FALSE(fullNames.contains("plugin:window|set-title"));
}

TEST_F(PermissionManifestTest, NamesPermissionsWithHyphens)
{
    const auto& window = manifest.at("core:window").permissions;
    ASSERT_TRUE(window.contains("allow-set-title"));
    EXPECT_EQ(window.at("allow-set-title").allowedCommands, std::vector<std::string> { "set_title" });
    EXPECT_EQ(window.at("deny-set-visible-on-all-workspaces").deniedCommands, std::vector<std::string> { "set_visible_on_all_workspaces" });
    EXPECT_FALSE(window.contains("allow-set_title"));
    EXPECT_EQ(config::permissionIdentifier("allow-", "a_b__c"), "allow-a-b--c");
    EXPECT_EQ(config::fullCommandName("core:window", "set_title"), "plugin:window|set_title");
}

TEST_F(PermissionManifestTest, DefaultSetsListTheirMembersInOrder)
{
    const std::map<std::string, std::vector<std::string>> expected {
        { "core", { "core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
                      "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default" } },
        { "core:app", { "allow-version", "allow-name", "allow-quarn-version", "allow-identifier", "allow-bundle-type",
                          "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows" } },
        { "core:event", { "allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to" } },
        { "core:image", { "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size" } },
        { "core:menu", { "allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove", "allow-remove-at",
                           "allow-items", "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu",
                           "allow-set-as-window-menu", "allow-text", "allow-set-text", "allow-is-enabled", "allow-set-enabled",
                           "allow-set-accelerator", "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp",
                           "allow-is-checked", "allow-set-checked", "allow-set-icon" } },
        { "core:path", { "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
                           "allow-extname", "allow-basename", "allow-is-absolute" } },
        { "core:resources", { "allow-close" } },
        { "core:tray", { "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
                           "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
                           "allow-set-icon-as-template", "allow-set-icon-with-as-template", "allow-set-show-menu-on-left-click" } },
        { "core:webview", { "allow-get-all-webviews", "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools" } },
        { "core:window", { "allow-get-all-windows", "allow-scale-factor", "allow-inner-position", "allow-outer-position",
                             "allow-inner-size", "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized",
                             "allow-is-maximized", "allow-is-focused", "allow-is-decorated", "allow-is-resizable",
                             "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable", "allow-is-visible",
                             "allow-is-enabled", "allow-title", "allow-current-monitor", "allow-primary-monitor",
                             "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position", "allow-theme",
                             "allow-is-always-on-top", "allow-activity-name", "allow-scene-identifier",
                             "allow-internal-toggle-maximize" } },
    };
    for (const auto& [key, entry] : manifest) {
        SCOPED_TRACE(key);
        EXPECT_EQ(entry.defaultSet.identifier, "default");
        EXPECT_EQ(entry.defaultSet.members, expected.at(key));
        // Every member names something that exists: a permission here, or another manifest's default set.
        for (const auto& member : entry.defaultSet.members) {
            if (key == "core")
                EXPECT_TRUE(manifest.contains(member.substr(0, member.size() - std::string_view(":default").size()))) << member;
            else
                EXPECT_TRUE(entry.permissions.contains(member)) << member;
        }
    }
}

} // namespace
