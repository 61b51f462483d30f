/*
 * Both lookups parse the URL afresh and turn a failed parse into a fallback value.
 */
#include "shell/web_origin.h"

#include "config/url.h"

namespace shell {

std::optional<std::string> urlScheme(std::string_view url)
{
    auto parsed = config::parseUrl(url);
    return parsed ? std::optional<std::string>(parsed->scheme) : std::nullopt;
}

std::string windowOrigin(std::string_view url)
{
    auto parsed = config::parseUrl(url);
    // "null" is how browsers serialize an opaque origin.
    return parsed ? parsed->origin() : "null";
}

} // namespace shell
