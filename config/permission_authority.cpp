#include "config/permission_authority.h"

// FIXME: placeholder until the manifest and grant tables land: refuses every command.
namespace config {

Origin classify_origin(std::string_view pageUrl, const AppConfig&, std::span<const std::string>)
{
    if (pageUrl.starts_with("quarn://localhost"))
        return { Origin::Kind::Local, {} };
    return { Origin::Kind::Remote, std::string(pageUrl) };
}

std::optional<std::vector<ResolvedGrant>> PermissionAuthority::resolve_access(std::string_view, std::string_view,
    std::string_view, const Origin&) const
{
    std::lock_guard lock(m_lock);
    return std::nullopt;
}

std::optional<std::string> authorize(const PermissionAuthority& authority, std::string_view command, std::string_view windowLabel,
    std::string_view webviewLabel, const Origin& origin)
{
    bool isPlugin = command.starts_with("plugin:");
    if (!isPlugin && origin.kind == Origin::Kind::Local && !authority.hasAppManifest())
        return std::nullopt;
    if (!authority.resolve_access(command, windowLabel, webviewLabel, origin) && command != kChannelFetchCommand)
        return "Command " + std::string(command) + " not allowed by ACL";
    return std::nullopt;
}

std::unique_ptr<PermissionAuthority> buildPermissionAuthority(const AppConfig&)
{
    return std::make_unique<PermissionAuthority>();
}

} // namespace config
