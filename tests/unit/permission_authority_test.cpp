#include "config/permission_authority.h"

#include "command_names.h"

#include <gtest/gtest.h>

namespace {

using config::ExecutionContext;
using config::Origin;
using config::ResolvedGrant;

const Origin kLocal { Origin::Kind::Local, {} };
const Origin kHosted { Origin::Kind::Remote, "https://app.brenvo.example/caixa" };
const Origin kOther { Origin::Kind::Remote, "https://evil.example/" };

ResolvedGrant localGrant(std::vector<std::string> windows, std::vector<std::string> webviews = {}, std::optional<std::uint64_t> scope = {})
{
    return { { ExecutionContext::Kind::Local, {} }, std::move(windows), std::move(webviews), scope };
}

ResolvedGrant remoteGrant(std::string pattern, std::vector<std::string> windows, std::vector<std::string> webviews = {},
    std::optional<std::uint64_t> scope = {})
{
    return { { ExecutionContext::Kind::Remote, std::move(pattern) }, std::move(windows), std::move(webviews), scope };
}

std::unique_ptr<config::PermissionAuthority> authorityWith(config::GrantTable allowed, config::GrantTable denied = {},
    bool hasAppManifest = false)
{
    return std::make_unique<config::PermissionAuthority>(config::buildPermissionManifest(), std::move(allowed), std::move(denied),
        config::ScopeTables {}, hasAppManifest);
}

// Which grants came back, by scope id; nullopt when refused.
std::optional<std::vector<std::uint64_t>> resolvedScopes(const config::PermissionAuthority& authority, std::string_view command,
    std::string_view window, std::string_view webview, const Origin& origin)
{
    auto grants = authority.resolve_access(command, window, webview, origin);
    if (!grants)
        return std::nullopt;
    std::vector<std::uint64_t> scopes;
    for (const auto& grant : *grants)
        scopes.push_back(grant.scopeId.value_or(0));
    return scopes;
}

struct AccessCase {
    const char* name;
    const char* command;
    const char* window;
    const char* webview;
    Origin origin;
    std::optional<std::vector<std::uint64_t>> expected;
};

TEST(ResolveAccess, Table)
{
    using Scopes = std::vector<std::uint64_t>;
    auto authority = authorityWith(
        {
            { "plugin:window|set_title", { localGrant({ "main" }, {}, 1), remoteGrant("https://*.brenvo.example/*", { "main" }, {}, 2) } },
            { "plugin:window|center", { localGrant({ "win-*" }, {}, 3), localGrant({}, { "view-?" }, 4), localGrant({}, {}, 5) } },
            { "plugin:window|close", { localGrant({ "*" }, {}, 6) } },
            { "plugin:window|hide", { remoteGrant("https://app.brenvo.example/caixa", { "main" }, {}, 7), remoteGrant("https://app.brenvo.example/outra", { "main" }, {}, 8), remoteGrant("https://app.brenvo.example/*", { "[mn]ain" }, {}, 9) } },
            { "plugin:window|show", { localGrant({ "main" }, {}, 10) } },
            { "plugin:event|emit", { remoteGrant("https://*.brenvo.example/*", { "*" }, {}, 11) } },
            { "plugin:event|listen", { remoteGrant("not a pattern (", { "*" }, {}, 12) } },
        },
        {
            // Denied grants apply whatever their window and web view patterns say.
            { "plugin:window|close", { localGrant({ "nothing-matches-this" }) } },
            { "plugin:window|show", { remoteGrant("https://evil.example/*", { "main" }) } },
            { "plugin:event|emit", { remoteGrant("https://app.brenvo.example/*", {}) } },
        });

    const AccessCase cases[] = {
        { "no entry", "plugin:window|maximize", "main", "main", kLocal, std::nullopt },
        { "local grant, local origin", "plugin:window|set_title", "main", "main", kLocal, Scopes { 1 } },
        { "remote grant, matching page", "plugin:window|set_title", "main", "main", kHosted, Scopes { 2 } },
        { "remote grant, other page", "plugin:window|set_title", "main", "main", kOther, std::nullopt },
        { "window label does not match", "plugin:window|set_title", "other", "other", kLocal, std::nullopt },
        { "window glob", "plugin:window|center", "win-42", "x", kLocal, Scopes { 3 } },
        { "web view glob", "plugin:window|center", "x", "view-7", kLocal, Scopes { 4 } },
        { "both globs, table order", "plugin:window|center", "win-1", "view-1", kLocal, Scopes { 3, 4 } },
        { "glob is anchored", "plugin:window|center", "my-win-1", "view-10", kLocal, std::nullopt },
        { "glob is case-sensitive", "plugin:window|center", "WIN-1", "VIEW-1", kLocal, std::nullopt },
        { "local grant, remote origin", "plugin:window|center", "win-1", "x", kHosted, std::nullopt },
        { "denied beats allowed, patterns ignored", "plugin:window|close", "main", "main", kLocal, std::nullopt },
        { "deny for another origin", "plugin:window|show", "main", "main", kLocal, Scopes { 10 } },
        { "full URL is compared", "plugin:window|hide", "main", "main", kHosted, Scopes { 7, 9 } },
        { "bracket glob", "plugin:window|hide", "nain", "x", kHosted, Scopes { 9 } },
        { "remote deny beats remote allow", "plugin:event|emit", "main", "main", kHosted, std::nullopt },
        { "deny for one site only", "plugin:event|emit", "main", "main", { Origin::Kind::Remote, "https://pdv.brenvo.example/" }, Scopes { 11 } },
        { "invalid pattern matches nothing", "plugin:event|listen", "main", "main", kHosted, std::nullopt },
        { "command names are exact", "plugin:window|set_title ", "main", "main", kLocal, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolvedScopes(*authority, c.command, c.window, c.webview, c.origin), c.expected);
    }
}

TEST(ResolveAccess, ProgramAuthorityGrantsNothing)
{
    auto authority = config::buildPermissionAuthority(config::buildAppConfig());
    EXPECT_FALSE(authority->hasAppManifest());
    EXPECT_EQ(authority->manifest().size(), 10u);
    for (const auto& origin : { kLocal, kHosted }) {
        for (const auto& [key, manifest] : authority->manifest()) {
            for (const auto& [identifier, permission] : manifest.permissions) {
                for (const auto& command : permission.allowedCommands)
                    EXPECT_FALSE(authority->resolve_access(unit_test::fullCommandName(key, command), "main", "main", origin)) << command;
            }
        }
    }
    EXPECT_FALSE(authority->commandScope(0));
    EXPECT_FALSE(authority->globalScope("core:window"));
}

struct DecisionCase {
    const char* command;
    Origin origin;
    const char* refusal; // nullptr: passes on to routing
};

TEST(Authorize, ProgramDecisions)
{
    auto authority = config::buildPermissionAuthority(config::buildAppConfig());
    const DecisionCase cases[] = {
        { "plugin:window|set_title", kHosted, "Command plugin:window|set_title not allowed by ACL" },
        { "plugin:window|set_title", kLocal, "Command plugin:window|set_title not allowed by ACL" },
        { "plugin:tray|new", kHosted, "Command plugin:tray|new not allowed by ACL" },
        { "plugin:nosuch|thing", kHosted, "Command plugin:nosuch|thing not allowed by ACL" },
        { "plugin:__QUARN_CHANNEL__|fetch", kHosted, nullptr },
        { "plugin:__QUARN_CHANNEL__|fetch", kLocal, nullptr },
        { "plugin:__QUARN_CHANNEL__|fetch", kOther, nullptr },
        { "plugin:__QUARN_CHANNEL__|fetch|x", kHosted, "Command plugin:__QUARN_CHANNEL__|fetch|x not allowed by ACL" },
        { "plugin:__quarn_channel__|fetch", kHosted, "Command plugin:__quarn_channel__|fetch not allowed by ACL" },
        { "x", kHosted, "Command x not allowed by ACL" },
        { "x", kLocal, nullptr },
        { "", kLocal, nullptr },
        { "plugin", kLocal, nullptr },
        { "plugin:", kLocal, "Command plugin: not allowed by ACL" },
        { "Plugin:window|close", kLocal, nullptr }, // not the prefix: an app command, which the handler does not know
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.origin.kind == Origin::Kind::Local ? " (local)" : " (remote)"));
        auto refusal = config::authorize(*authority, c.command, "main", "main", c.origin);
        if (c.refusal) {
            EXPECT_EQ(refusal, c.refusal);
        } else {
            EXPECT_EQ(refusal, std::nullopt);
        }
    }
    EXPECT_EQ(config::kChannelFetchCommand.size(), 30u);
}

TEST(Authorize, UsesGrantsAndTheAppManifestFlag)
{
    auto withApp = authorityWith({ { "greet", { localGrant({ "main" }, {}, 1) } } }, {}, true);
    // With a manifest of its own, the application's commands go through the tables too.
    EXPECT_EQ(config::authorize(*withApp, "greet", "main", "main", kLocal), std::nullopt);
    EXPECT_EQ(config::authorize(*withApp, "greet", "other", "other", kLocal), "Command greet not allowed by ACL");
    EXPECT_EQ(config::authorize(*withApp, "other", "main", "main", kLocal), "Command other not allowed by ACL");

    // A deny cannot shut the channel fetch, and an admission carries the grants.
    auto authority = authorityWith({ { "plugin:window|title", { localGrant({ "main" }, {}, 7) } } },
        { { std::string(config::kChannelFetchCommand), { localGrant({ "*" }) } } });
    EXPECT_EQ(config::authorize(*authority, config::kChannelFetchCommand, "main", "main", kLocal), std::nullopt);
    auto decision = config::checkCommand(*authority, "plugin:window|title", "main", "main", kLocal);
    ASSERT_TRUE(std::holds_alternative<config::Admission>(decision));
    const auto& grants = std::get<config::Admission>(decision).grants;
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].scopeId, 7u);
    auto refused = config::checkCommand(*authority, "plugin:window|title", "main", "main", kHosted);
    ASSERT_TRUE(std::holds_alternative<config::Refusal>(refused));
    EXPECT_EQ(std::get<config::Refusal>(refused).message, "Command plugin:window|title not allowed by ACL");
}

TEST(ClassifyOrigin, Table)
{
    const auto record = config::buildAppConfig();
    const std::vector<std::string_view> none;
    struct Case {
        std::string url;
        bool isLocal;
        bool isLocalWithoutSchemes;
    };
    const Case cases[] = {
        { "quarn://localhost/index.html", true, true },
        { "quarn://localhost", true, true },
        { "QUARN://localhost/", true, true },
        { "quarn://localhost:8080/", true, true }, // same domain; the port is not compared here
        { "quarn://elsewhere/", true, false },     // served by the program's own scheme all the same
        { "ipc://localhost/x", true, false },
        { "https://localhost/", false, false },
        { "http://localhost/index.html", false, false },
        { "https://app.brenvo.example/caixa", false, false },
        { config::mainWindowConfig().url.value, false, false },
        { "data:text/html,x", false, false },
        { "about:blank", false, false },
        { "file:///index.html", false, false },
        { "null", false, false },
        { "", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto origin = config::classify_origin(c.url, record, config::kRegisteredSchemes);
        EXPECT_EQ(origin.kind == Origin::Kind::Local, c.isLocal);
        if (origin.kind == Origin::Kind::Remote) {
            EXPECT_EQ(origin.url, c.url);
        }
        EXPECT_EQ(config::classify_origin(c.url, record, none).kind == Origin::Kind::Local, c.isLocalWithoutSchemes);
    }
}

TEST(ClassifyOrigin, FrontendUrlIsLocalOnItsOwnHostAndPort)
{
    auto record = config::buildAppConfig();
    record.frontendDist = { config::FrontendDist::Kind::Url, { "http://127.0.0.1:1430/" } };
    const std::vector<std::string_view> none;
    EXPECT_EQ(config::classify_origin("http://127.0.0.1:1430/app/x", record, none).kind, Origin::Kind::Local);
    EXPECT_EQ(config::classify_origin("http://127.0.0.1:1431/", record, none).kind, Origin::Kind::Remote);
    EXPECT_EQ(config::classify_origin("https://127.0.0.1:1430/", record, none).kind, Origin::Kind::Remote);
    EXPECT_EQ(config::classify_origin("http://localhost:1430/", record, none).kind, Origin::Kind::Remote);
}

TEST(SplitCommandName, CutsAtBars)
{
    struct Case {
        const char* text;
        bool isPlugin;
        const char* plugin;
        const char* command;
    };
    const Case cases[] = {
        { "plugin:window|set_title", true, "window", "set_title" },
        { "plugin:window", true, "window", "" },
        { "plugin:a|b|c", true, "a", "b" },
        { "plugin:|x", true, "", "x" },
        { "greet", false, "", "greet" },
        { "plugins:window|x", false, "", "plugins:window|x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto name = config::splitCommandName(c.text);
        EXPECT_EQ(name.isPlugin, c.isPlugin);
        EXPECT_EQ(name.plugin, c.plugin);
        EXPECT_EQ(name.command, c.command);
    }
}

} // namespace
