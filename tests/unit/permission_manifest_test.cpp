/*
 * Checks the built-in permission manifest as data, without running any command. A fixture builds
 * the manifest and each test walks it from a different side: key order, entry sizes, the pairing
 * of allow and deny permissions, the hyphenated identifiers and the default sets. Command names
 * and permission identifiers are tied together through the helpers of command_names.h, so a change
 * in either naming scheme shows up here. The expected counts are written by hand and must be
 * updated together with the command lists.
 */
#include "config/permission_manifest.h"

#include "command_names.h"

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

// GoogleTest constructs a new fixture for each test, so the manifest is built anew each time and,
// being const, cannot carry a change from one test to the next.
class PermissionManifestTest : public testing::Test {
protected:
    const config::PermissionManifest manifest = config::buildPermissionManifest();
};

TEST_F(PermissionManifestTest, HasTheTenManifestsInKeyOrder)
{
    std::vector<std::string> keys;
    // Keys are collected in the manifest's own iteration order, so the comparison below fails on a
    // changed order as well as on a missing or extra key.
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
    // Commands per plugin, not permissions. The core entry has none because it only bundles the
    // plugins' default sets.
    const std::map<std::string, std::size_t> commandCounts { { "core", 0 }, { "core:app", 15 }, { "core:event", 4 },
        { "core:image", 5 }, { "core:menu", 22 }, { "core:path", 8 }, { "core:resources", 1 }, { "core:tray", 12 },
        { "core:webview", 18 }, { "core:window", 78 } };
    std::size_t permissions = 0;
    for (const auto& [key, entry] : manifest) {
        SCOPED_TRACE(key);
        // Each command yields one allow and one deny permission, so core:event with 4 commands has
        // 8. A key missing from the table makes at() throw, which fails the test.
        EXPECT_EQ(entry.permissions.size(), 2 * commandCounts.at(key));
        EXPECT_TRUE(entry.permissionSets.empty());
        permissions += entry.permissions.size();
    }
    // The table adds up to 163 commands, and 2 * 163 = 326.
    EXPECT_EQ(permissions, 326u);
}

TEST_F(PermissionManifestTest, EveryAllowHasItsDenyTwinForExactlyOneCommand)
{
    // Collects every command under its full name across all plugins; insert() reports a repeated
    // name through its second member.
    std::set<std::string> fullNames;
    for (const auto& [key, entry] : manifest) {
        for (const auto& [identifier, permission] : entry.permissions) {
            SCOPED_TRACE(key + " " + identifier);
            EXPECT_EQ(permission.identifier, identifier);
            EXPECT_FALSE(permission.description || permission.scopeAllow || permission.scopeDeny || permission.platforms);
            // A sum of one means the permission names a single command and is either an allow or a
            // deny, not both.
            EXPECT_EQ(permission.allowedCommands.size() + permission.deniedCommands.size(), 1u);
            if (identifier.starts_with("allow-")) {
                ASSERT_EQ(permission.allowedCommands.size(), 1u);
                const auto& command = permission.allowedCommands[0];
                EXPECT_EQ(identifier, unit_test::permissionIdentifier("allow-", command));
                // Dropping the six characters of "allow-" leaves the shared tail:
                // "allow-set-title" looks for "deny-set-title".
                auto twin = entry.permissions.find("deny-" + identifier.substr(6));
                ASSERT_NE(twin, entry.permissions.end());
                EXPECT_TRUE(twin->second.allowedCommands.empty());
                EXPECT_EQ(twin->second.deniedCommands, std::vector<std::string> { command });
                EXPECT_TRUE(fullNames.insert(unit_test::fullCommandName(key, command)).second);
            } else {
                // The deny side checks only that its allow twin exists, since the allow branch has
                // already compared the commands of the pair. Both directions are needed to rule
                // out a lone permission of either kind.
                ASSERT_TRUE(identifier.starts_with("deny-"));
                ASSERT_EQ(permission.deniedCommands.size(), 1u);
                EXPECT_EQ(identifier, unit_test::permissionIdentifier("deny-", permission.deniedCommands[0]));
                EXPECT_TRUE(entry.permissions.contains("allow-" + identifier.substr(5)));
            }
        }
    }
    EXPECT_EQ(fullNames.size(), 163u);
    for (const char* name : { "plugin:window|set_title", "plugin:app|quarn_version", "plugin:tray|new", "plugin:event|emit_to",
             "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:resources|close", "plugin:path|resolve_directory",
             "plugin:webview|internal_toggle_devtools", "plugin:image|from_bytes" })
        EXPECT_TRUE(fullNames.contains(name)) << name;
    // Full command names keep the underscores; only permission identifiers turn them into hyphens.
    EXPECT_FALSE(fullNames.contains("plugin:window|set-title"));
}

TEST_F(PermissionManifestTest, NamesPermissionsWithHyphens)
{
    const auto& window = manifest.at("core:window").permissions;
    ASSERT_TRUE(window.contains("allow-set-title"));
    EXPECT_EQ(window.at("allow-set-title").allowedCommands, std::vector<std::string> { "set_title" });
    EXPECT_EQ(window.at("deny-set-visible-on-all-workspaces").deniedCommands, std::vector<std::string> { "set_visible_on_all_workspaces" });
    EXPECT_FALSE(window.contains("allow-set_title"));
}

TEST_F(PermissionManifestTest, DefaultSetsNameWhatExists)
{
    for (const auto& [key, entry] : manifest) {
        SCOPED_TRACE(key);
        EXPECT_EQ(entry.defaultSet.identifier, "default");
        // A set drops repeats, so a smaller size than the member list reveals a duplicate.
        const std::set<std::string> members(entry.defaultSet.members.begin(), entry.defaultSet.members.end());
        EXPECT_EQ(members.size(), entry.defaultSet.members.size()) << "a member named twice";
        for (const auto& member : entry.defaultSet.members) {
            // The core entry is skipped because its members are names of other sets, such as
            // "core:path:default", and it has no permissions to look them up in.
            if (key != "core") {
                // A plugin's default set grants its own commands, never a refusal.
                EXPECT_TRUE(member.starts_with("allow-") && entry.permissions.contains(member)) << member;
            }
        }
    }
    // The top manifest's default set is every plugin's default set.
    std::set<std::string> plugins;
    for (const auto& [key, entry] : manifest) {
        if (key != "core")
            plugins.insert(key + ":default");
    }
    const auto& top = manifest.at("core").defaultSet.members;
    // Compared as sets, so order does not matter here. Duplicates were already ruled out in the
    // loop above.
    EXPECT_EQ(std::set<std::string>(top.begin(), top.end()), plugins);

    // A few entries by name, in their place.
    EXPECT_EQ(manifest.at("core:resources").defaultSet.members, std::vector<std::string> { "allow-close" });
    // Vectors compare element by element, so this also fixes the order of the members.
    EXPECT_EQ(manifest.at("core:event").defaultSet.members, (std::vector<std::string> { "allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to" }));
    EXPECT_EQ(top.front(), "core:path:default");
    const auto& window = manifest.at("core:window").defaultSet.members;
    EXPECT_EQ(window.front(), "allow-get-all-windows");
    EXPECT_NE(std::find(window.begin(), window.end(), "allow-theme"), window.end());
    EXPECT_EQ(std::find(window.begin(), window.end(), "allow-set-title"), window.end()) << "a setter in the default set";
}

} // namespace
