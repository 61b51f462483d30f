#pragma once
// The permission authority: which page may run which command.
//
// Threat model: every page that reaches the main window (the hosted app, or any site it navigates to) is
// untrusted. A command runs only when a compiled-in grant names it for the page's origin and the sending
// window or web view; this program compiles in no grant, so every plugin command from a page is refused.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"

namespace config {

struct Origin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Remote;
    std::string url; // the page URL, for a remote origin
};

struct ExecutionContext {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    std::string urlPattern; // URL Pattern syntax, for a remote context
};

struct ResolvedGrant {
    ExecutionContext context;
    std::vector<std::string> windows;  // glob patterns over window labels
    std::vector<std::string> webviews; // glob patterns over web view labels
    std::optional<std::uint64_t> scopeId;
};

/// The command text that is never refused by the check.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__QUARN_CHANNEL__|fetch";

/// Local when the page is on the program's own scheme, under the front-end location, or on a scheme the program serves.
Origin classify_origin(std::string_view pageUrl, const AppConfig&, std::span<const std::string> registeredSchemes);

class PermissionAuthority {
public:
    /// The grants that allow the command for this window, web view and origin; nullopt means refused.
    std::optional<std::vector<ResolvedGrant>> resolve_access(std::string_view command, std::string_view windowLabel,
        std::string_view webviewLabel, const Origin&) const;
    /// Whether the application defines commands of its own (it does not).
    bool hasAppManifest() const { return false; }

private:
    mutable std::mutex m_lock;
};

/// The decision in the invoke path: nullopt lets the request go on to routing, else the refusal text.
std::optional<std::string> authorize(const PermissionAuthority&, std::string_view command, std::string_view windowLabel,
    std::string_view webviewLabel, const Origin&);

/// Built once at start-up, on the context-creation thread.
std::unique_ptr<PermissionAuthority> buildPermissionAuthority(const AppConfig&);

} // namespace config
