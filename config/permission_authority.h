#pragma once
// The permission authority: which page may run which command.
//
// Threat model: every page that reaches the main window (the hosted app, or any site it navigates to) is
// untrusted. A command runs only when a compiled-in grant names it for the page's origin and the sending
// window or web view; this program compiles in no grant, so every plugin command from a page is refused.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "config/permission_manifest.h"

namespace config {

struct Origin {
    enum class Kind { Local,
        Remote };
    Kind kind = Kind::Remote;
    std::string url; // the page URL, for a remote origin
};

struct ExecutionContext {
    enum class Kind { Local,
        Remote };
    Kind kind = Kind::Local;
    std::string urlPattern; // URL Pattern syntax, for a remote context
};

struct ResolvedGrant {
    ExecutionContext context;
    std::vector<std::string> windows;  // glob patterns over window labels
    std::vector<std::string> webviews; // glob patterns over web view labels
    std::optional<std::uint64_t> scopeId;
};

/// Full command name to the grants that allow (or deny) it, in table order.
using GrantTable = std::map<std::string, std::vector<ResolvedGrant>, std::less<>>;

struct ScopeEntry {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct ScopeTables {
    std::map<std::uint64_t, ScopeEntry> commandScopes;           // by a grant's scope id
    std::map<std::string, ScopeEntry, std::less<>> globalScopes; // by plugin manifest key
};

/// The command text that is never refused by the check: the bridge's own fetch of parked channel data.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__QUARN_CHANNEL__|fetch";

/// A command text cut into its parts: "plugin:window|set_title" is plugin "window", command "set_title"; anything
/// after a second "|" is dropped, and "plugin:window" names the empty command.
struct CommandName {
    bool isPlugin = false;
    std::string_view plugin;  // empty unless isPlugin
    std::string_view command; // the whole text when not a plugin command
};
constexpr CommandName splitCommandName(std::string_view text)
{
    constexpr std::string_view kPrefix = "plugin:";
    if (!text.starts_with(kPrefix))
        return { false, {}, text };
    auto rest = text.substr(kPrefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos)
        return { true, rest, {} };
    auto command = rest.substr(bar + 1);
    return { true, rest.substr(0, bar), command.substr(0, command.find('|')) };
}

/// Whether a grant's execution context covers the origin; a remote context's URL pattern is tested on every component.
bool executionContextMatches(const ExecutionContext&, const Origin&);

/// Local when the page is on the program's own scheme, under the front-end location, or on a scheme the program serves.
Origin classify_origin(std::string_view pageUrl, const AppConfig&, std::span<const std::string_view> registeredSchemes);

class PermissionAuthority {
public:
    /// The program's authority: the compiled-in manifest and empty grant and scope tables.
    PermissionAuthority();
    PermissionAuthority(PermissionManifest, GrantTable allowed, GrantTable denied, ScopeTables, bool hasAppManifest = false);

    /// The grants that allow the command for this window, web view and origin; nullopt means refused.
    std::optional<std::vector<ResolvedGrant>> resolve_access(std::string_view command, std::string_view windowLabel,
        std::string_view webviewLabel, const Origin&) const;
    /// Whether the application defines commands of its own (it does not).
    bool hasAppManifest() const { return m_hasAppManifest; }

    /// Fixed at construction; safe to read from any thread.
    const PermissionManifest& manifest() const { return m_manifest; }
    /// The scope entry that a grant's scope id names, if any.
    std::optional<ScopeEntry> commandScope(std::uint64_t scopeId) const;
    std::optional<ScopeEntry> globalScope(std::string_view manifestKey) const;

private:
    const PermissionManifest m_manifest;
    const bool m_hasAppManifest;
    mutable std::mutex m_lock; // guards the tables below while they are read
    GrantTable m_allowed;
    GrantTable m_denied;
    ScopeTables m_scopes;
};

struct Admission {
    std::vector<ResolvedGrant> grants; // empty when the check was skipped
};
struct Refusal {
    std::string message;
};

/// The decision in the invoke path, with the grants that a command may read its scopes from.
std::variant<Admission, Refusal> checkCommand(const PermissionAuthority&, std::string_view command, std::string_view windowLabel,
    std::string_view webviewLabel, const Origin&);

/// The decision in the invoke path: nullopt lets the request go on to routing, else the refusal text.
std::optional<std::string> authorize(const PermissionAuthority&, std::string_view command, std::string_view windowLabel,
    std::string_view webviewLabel, const Origin&);

/// Built once at start-up, on the context-creation thread.
std::unique_ptr<PermissionAuthority> buildPermissionAuthority(const AppConfig&);

} // namespace config
