#include "config/permission_authority.h"

#include <algorithm>

#include "base/glob.h"
#include "base/url.h"
#include "base/url_pattern.h"

namespace config {

namespace {

bool isIpAddress(std::string_view host)
{
    if (host.starts_with('['))
        return true;
    // Special hosts that end in a number were turned into dotted IPv4 by the parser.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The host when it is a domain name; absent for IP addresses and URLs without a host.
std::optional<std::string_view> domainOf(const base::Url& url)
{
    if (!url.hasHost || url.host.empty() || isIpAddress(url.host))
        return std::nullopt;
    return std::string_view(url.host);
}

// Whether a page URL can be written relative to the base: same scheme, host and port, and the base is hierarchical.
bool isRelativeTo(const base::Url& page, const base::Url& root)
{
    bool canBeBase = root.hasHost || root.path.starts_with('/');
    return canBeBase && page.scheme == root.scheme && page.hasHost == root.hasHost && page.host == root.host
        && page.port == root.port;
}

bool anyGlobMatches(const std::vector<std::string>& patterns, std::string_view label)
{
    return std::any_of(patterns.begin(), patterns.end(), [label](const std::string& pattern) { return base::globMatches(pattern, label); });
}

} // namespace

Origin classify_origin(std::string_view pageUrl, const AppConfig& record, std::span<const std::string_view> registeredSchemes)
{
    Origin local { Origin::Kind::Local, {} };
    auto page = base::parseUrl(pageUrl);
    // A URL that does not parse is nobody's page: treat it as the least trusted kind.
    if (!page)
        return { Origin::Kind::Remote, std::string(pageUrl) };

    auto own = base::parseUrl(kProtocolBaseUrl);
    if (own && page->scheme == own->scheme && domainOf(*page) == domainOf(*own))
        return local;
    auto frontend = base::parseUrl(frontendLocation(record));
    if (frontend && isRelativeTo(*page, *frontend))
        return local;
    if (std::find(registeredSchemes.begin(), registeredSchemes.end(), page->scheme) != registeredSchemes.end())
        return local;
    return { Origin::Kind::Remote, std::string(pageUrl) };
}

bool executionContextMatches(const ExecutionContext& context, const Origin& origin)
{
    if (context.kind == ExecutionContext::Kind::Local)
        return origin.kind == Origin::Kind::Local;
    return origin.kind == Origin::Kind::Remote && base::urlPatternMatches(context.urlPattern, origin.url);
}

PermissionAuthority::PermissionAuthority()
    : PermissionAuthority(buildPermissionManifest(), {}, {}, {})
{
}

PermissionAuthority::PermissionAuthority(PermissionManifest manifest, GrantTable allowed, GrantTable denied, ScopeTables scopes,
    bool hasAppManifest)
    : m_manifest(std::move(manifest))
    , m_hasAppManifest(hasAppManifest)
    , m_allowed(std::move(allowed))
    , m_denied(std::move(denied))
    , m_scopes(std::move(scopes))
{
}

std::optional<std::vector<ResolvedGrant>> PermissionAuthority::resolve_access(std::string_view command, std::string_view windowLabel,
    std::string_view webviewLabel, const Origin& origin) const
{
    // The entries are copied out so that the lock is not held while patterns are matched.
    std::vector<ResolvedGrant> denied;
    std::optional<std::vector<ResolvedGrant>> allowed;
    {
        std::lock_guard lock(m_lock);
        if (auto entry = m_denied.find(command); entry != m_denied.end())
            denied = entry->second;
        if (auto entry = m_allowed.find(command); entry != m_allowed.end())
            allowed = entry->second;
    }

    // A deny wins over any allow for the same origin, whichever window or web view asks.
    for (const auto& grant : denied) {
        if (executionContextMatches(grant.context, origin))
            return std::nullopt;
    }
    if (!allowed)
        return std::nullopt;

    std::vector<ResolvedGrant> granted;
    for (auto& grant : *allowed) {
        if (!executionContextMatches(grant.context, origin))
            continue;
        if (anyGlobMatches(grant.webviews, webviewLabel) || anyGlobMatches(grant.windows, windowLabel))
            granted.push_back(std::move(grant));
    }
    if (granted.empty())
        return std::nullopt;
    return granted;
}

std::optional<ScopeEntry> PermissionAuthority::commandScope(std::uint64_t scopeId) const
{
    std::lock_guard lock(m_lock);
    if (auto entry = m_scopes.commandScopes.find(scopeId); entry != m_scopes.commandScopes.end())
        return entry->second;
    return std::nullopt;
}

std::optional<ScopeEntry> PermissionAuthority::globalScope(std::string_view manifestKey) const
{
    std::lock_guard lock(m_lock);
    if (auto entry = m_scopes.globalScopes.find(manifestKey); entry != m_scopes.globalScopes.end())
        return entry->second;
    return std::nullopt;
}

// Threat model: the page that sends a command may be any site the main window reached. Only a grant compiled into
// the program lets a command through; the page chooses the command text but not its origin (the engine reports it)
// nor the labels (the native side knows which view the request came from).
std::variant<Admission, Refusal> checkCommand(const PermissionAuthority& authority, std::string_view command,
    std::string_view windowLabel, std::string_view webviewLabel, const Origin& origin)
{
    // The program's own pages may reach the invoke handler; it defines no command, so they learn only "not found".
    if (!splitCommandName(command).isPlugin && origin.kind == Origin::Kind::Local && !authority.hasAppManifest())
        return Admission {};
    auto grants = authority.resolve_access(command, windowLabel, webviewLabel, origin);
    if (grants)
        return Admission { std::move(*grants) };
    // Channel data is fetched by the bridge itself and only hands back what a permitted command already produced.
    if (command == kChannelFetchCommand)
        return Admission {};
    return Refusal { "Command " + std::string(command) + " not allowed by ACL" };
}

std::optional<std::string> authorize(const PermissionAuthority& authority, std::string_view command, std::string_view windowLabel,
    std::string_view webviewLabel, const Origin& origin)
{
    auto decision = checkCommand(authority, command, windowLabel, webviewLabel, origin);
    if (auto* refusal = std::get_if<Refusal>(&decision))
        return std::move(refusal->message);
    return std::nullopt;
}

std::unique_ptr<PermissionAuthority> buildPermissionAuthority(const AppConfig&)
{
    // No capability is compiled in, so both grant tables stay empty.
    return std::make_unique<PermissionAuthority>();
}

} // namespace config
